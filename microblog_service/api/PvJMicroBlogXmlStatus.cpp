// Reading the status elements of the XML services into status records.
#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

namespace {

// PvJMicroBlogRender.cpp has its own copy with internal linkage. A change to the accepted schemes
// must be made in both, or links and pictures would be judged by different rules.
bool isWebAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The two arguments differ in form: href is raw and gets escaped here, shownHtml is finished HTML
// and is inserted as it is. If href is not a web address the shown part comes back without a link,
// so no text is lost.
QString anchor(const QString& href, const QString& shownHtml)
{
    if (!isWebAddress(href))
        return shownHtml;
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), shownHtml);
}

} // namespace

// Resets the nested status but carries over its HTML, its two flags and, of its user, the
// protected mark and the three counts. Of the outer record only CreatedAt is reset; its other
// fields keep their values until a parser writes them, so a reused record can show old data.
void TPvJMicroBlogCommonApi::ClearStatusForParse(TPvMBMicroBlogStatusRec& status)
{
    status.CreatedAt = 0;
    auto& r = status.RetweetedStatus;
    // The values to keep are copied out before the whole record is replaced by an empty one, and
    // written back afterwards.
    const QString html = r.HtmlText;
    const auto truncated = r.Truncated;
    const auto favorited = r.Favorited;
    const auto user = r.User;
    r = TPvMBMicroBlogRetweetStatusRec{};
    r.HtmlText = html;
    r.Truncated = truncated;
    r.Favorited = favorited;
    r.User.Protected = user.Protected;
    r.User.FollowersCount = user.FollowersCount;
    r.User.FriendsCount = user.FriendsCount;
    r.User.StatusesCount = user.StatusesCount;
}

// The fields arrive through a callback from name to text, so this code does not depend on where
// the values are stored. It leaves s.User alone; the caller fills that.
void TPvJMicroBlogCommonApi::readSohuStatus(const ValueReader& text, TPvMBMicroBlogRetweetStatusRec& s)
{
    s.CreatedAt = ParseReplyDate(text("created_at"));
    s.Id = text("id");
    s.Text = text("text").trimmed();
    s.Source = text("source");
    s.ThumbnailPic = text("small_pic");
    s.MiddlePic = text("middle_pic");
    s.OriginalPic = text("original_pic");
    s.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
    s.InReplyToStatusId = text("in_reply_to_status_id");
    s.InReplyToUserId = text("in_reply_to_user_id");
    s.Favorited = ParseBoolText(text("favorited")) ? 1 : 0;
    s.InReplyToUserName = text("in_reply_to_user_name");
    // A missing user name falls back to the id, and a missing nick name to the one found at the
    // start of the text. Both need the fields assigned above.
    if (s.InReplyToUserName.isEmpty())
        s.InReplyToUserName = s.InReplyToUserId;
    s.InReplyToNickName = text("in_reply_to_screen_name");
    if (s.InReplyToNickName.isEmpty())
        s.InReplyToNickName = ExtractReplyName(s.Text);
    // Comes last because the rendering for type 12 reads Text, OriginalPic and MiddlePic from the
    // record.
    s.HtmlText = RenderStatusHtml(s);
}

// The status answered goes where a forwarded one would, and the outer reply fields are emptied.
void TPvJMicroBlogCommonApi::readSohuAnsweredStatus(const ValueReader& text, TPvMBMicroBlogStatusRec& status)
{
    // Without an answered text nothing changes, so a forwarded status read earlier stays in place.
    const QString answered = text("in_reply_to_status_text").trimmed();
    if (answered.isEmpty())
        return;
    auto& r = status.RetweetedStatus;
    r.Id = text("in_reply_to_status_id");
    r.Text = answered;
    // The answered text is only escaped here; it gets no links or emoticon pictures.
    r.HtmlText = EscapeText(answered);
    // A nick name already set by the nested status is kept, unlike the id, text and user fields
    // around it, which are overwritten.
    if (r.InReplyToNickName.isEmpty())
        r.InReplyToNickName = ExtractReplyName(r.Text);
    r.User.Id = text("in_reply_to_user_id");
    r.User.UserName = text("in_reply_to_user_name");
    if (r.User.UserName.isEmpty())
        r.User.UserName = r.User.Id;
    r.User.NickName = text("in_reply_to_screen_name");
    status.InReplyToStatusId.clear();
    status.InReplyToUserId.clear();
    status.InReplyToUserName.clear();
    status.InReplyToNickName.clear();
}

// The plus signs must become spaces before the percent codes are decoded, or an encoded plus would
// be lost as well: a+b%2Bc gives "a b+c". The bytes are read as UTF-8 after decoding, so a
// character spread over several codes comes out whole.
QString TPvJMicroBlogCommonApi::DecodeUrlText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Edits status.HtmlText in place. On entry it must hold the escaped form of status.Text, because
// the pieces to replace are cut from Text or read from the entities, escaped, and then searched
// for in the HTML.
void TPvJMicroBlogCommonApi::renderTwitterEntities(const QDomElement& node, TPvMBMicroBlogRetweetStatusRec& status,
                                                   bool retweeted)
{
    const QDomElement entities = XmlChildByName(node, QStringLiteral("entities"));
    if (entities.isNull())
        return;
    const QString webHost = Settings.Value(QStringLiteral("TwitterWebHost"));
    QString& html = status.HtmlText;
    QList<QDomElement> items;
    FindXmlNodes(entities, QStringLiteral("hashtag"), true, items);
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString tag = ReadXmlText(items[i], QStringLiteral("text"));
        int start = items[i].attribute(QStringLiteral("start")).toInt();
        int end = items[i].attribute(QStringLiteral("end")).toInt();
        // Unreadable offsets become 0, and the clamping keeps both within the text with start not
        // after end. For a text of 10 characters, 8 and 40 become 8 and 10, while 8 and 3 become 8
        // and 8, an empty piece. Start must be clamped first, since it is the lower bound for end.
        start = std::clamp(start, 0, int(status.Text.size()));
        end = std::clamp(end, start, int(status.Text.size()));
        // Offsets count in the plain text; the HTML holds its escaped form.
        const QString part = EscapeText(status.Text.mid(start, end - start));
        // Searching for an empty piece would succeed at position 0 and put the link at the very
        // front, hence the explicit -1. A piece that is not found is skipped.
        const qsizetype at = part.isEmpty() ? -1 : html.indexOf(part);
        if (at >= 0)
            html.replace(at, part.size(),
                         anchor(QStringLiteral("https://") + webHost + QStringLiteral("/#!/search/%23") + tag,
                                EscapeText(u'#' + tag)));
    }
    FindXmlNodes(entities, QStringLiteral("user_mention"), true, items);
    for (const auto& item : items) {
        const QString name = ReadXmlText(item, QStringLiteral("screen_name"));
        // For an outer status an empty name would leave just the @ to search for, and each @ in
        // the text would be replaced.
        if (name.isEmpty())
            continue;
        const QString link = anchor(QStringLiteral("http://") + webHost + u'/' + name, EscapeText(name));
        // In a nested status the bare name is searched for. In an outer one the @ is part of the
        // search and is put back in front of the link.
        if (retweeted)
            html.replace(EscapeText(name), link);
        else
            html.replace(EscapeText(u'@' + name), u'@' + link);
    }
    // Video links are collected here and added at the very end, so they follow the previews and do
    // not disturb the replacements still to come.
    QString trailing;
    const QString videoPrefix = QStringLiteral("http://") + Settings.Value(QStringLiteral("VideoShortHost")) + u'/';
    FindXmlNodes(entities, QStringLiteral("url"), true, items);
    for (const auto& item : items) {
        const QString shortUrl = ReadXmlText(item, QStringLiteral("url"));
        const QString shown = ReadXmlText(item, QStringLiteral("display_url"));
        const QString target = ReadXmlText(item, QStringLiteral("expanded_url"));
        // The text holds the short address; the reader sees the display form, and the link leads
        // to the expanded one. If the expanded one is not a web address, only the display form
        // remains. An empty search text must be kept out, since replace would insert the link
        // around every character.
        if (!shortUrl.isEmpty())
            html.replace(EscapeText(shortUrl), anchor(target, EscapeText(shown)));
        // Adds nothing unless the target lies on one of the configured picture hosts.
        html += GetPicturePreview(target, shown);
        // A video shows as a link to its page, never as an embedded player.
        if (target.contains(videoPrefix) && isWebAddress(target))
            trailing += QStringLiteral("<br />") + anchor(target, EscapeText(target));
    }
    const QDomElement media = XmlChildByName(entities, QStringLiteral("media"));
    if (!media.isNull()) {
        const QString kind = ReadXmlText(media, QStringLiteral("type"), true);
        const QString shortUrl = ReadXmlText(media, QStringLiteral("url"), true);
        QString shown = EscapeText(ReadXmlText(media, QStringLiteral("display_url"), true));
        QString target = ReadXmlText(media, QStringLiteral("expanded_url"), true);
        // For a photo the picture itself takes the place of the short address and links to its own
        // file. If media_url is not a web address, both shown and the link are empty, and the
        // short address simply disappears from the text.
        if (kind == u"photo") {
            status.OriginalPic = ReadXmlText(media, QStringLiteral("media_url"), true);
            target = status.OriginalPic;
            shown = isWebAddress(target) ? QStringLiteral("<img src=\"%1\" />").arg(target.toHtmlEscaped()) : QString();
        }
        if (!shortUrl.isEmpty())
            html.replace(EscapeText(shortUrl), anchor(target, shown));
    }
    html += trailing;
}

// The fields of one status element without its nested status (that is the caller's).
void TPvJMicroBlogCommonApi::parseXmlStatusPart(const QDomElement& node, TPvMBMicroBlogRetweetStatusRec& s, bool nested)
{
    // These small readers share the element and its user child, so each case below is mostly a
    // list of which child feeds which field. The element names and the order of steps differ by
    // service, which is why the cases are not merged.
    const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
    const auto flag = [&](const char* name) { return std::uint8_t(ParseBoolText(text(name)) ? 1 : 0); };
    const QDomElement user = XmlChildByName(node, QStringLiteral("user"));
    const auto utext = [&](const char* name) { return ReadXmlText(user, QString::fromLatin1(name)); };
    const auto ucount = [&](const char* name) { return ParseIntText(utext(name)); };
    // Text has to be in place before the HTML is rendered or a reply name is extracted, as both
    // read it from the record.
    const auto common = [&] {
        s.CreatedAt = ParseReplyDate(text("created_at"));
        s.Id = text("id");
        s.Text = text("text");
    };
    // Leaves out the reply names on purpose of the cases themselves, since the services deliver
    // them under different elements or only inside the text.
    const auto replyFields = [&] {
        s.Truncated = flag("truncated");
        s.InReplyToStatusId = text("in_reply_to_status_id");
        s.InReplyToUserId = text("in_reply_to_user_id");
        s.Favorited = flag("favorited");
    };
    // The two names are parameters because the services use them in opposite ways: types 1 to 4
    // take the user name from screen_name and the nick name from name, while types 5, 6, 8, 9 and
    // 12 do the reverse. Swapped arguments would exchange the names without any error.
    const auto userBasics = [&](const char* userNameElement, const char* nickNameElement) {
        s.User.Id = utext("id");
        s.User.UserName = utext(userNameElement);
        s.User.NickName = utext(nickNameElement);
        s.User.Location = utext("location");
        s.User.Description = utext("description");
        s.User.ProfileImageUrl = utext("profile_image_url");
        s.User.Url = DecodeUrlText(utext("url"));
    };
    switch (MicroBlogType) {
    case 1:
        common();
        // This is the starting point that renderTwitterEntities needs. Text must not change
        // between here and that call, as the hashtag offsets count in it.
        s.HtmlText = EscapeText(s.Text);
        s.Source = text("source");
        replyFields();
        s.InReplyToUserName = text("in_reply_to_screen_name");
        if (s.InReplyToUserName.isEmpty())
            s.InReplyToUserName = ExtractReplyName(s.Text);
        s.InReplyToNickName.clear();
        userBasics("screen_name", "name");
        // A nested user's mark is not read here; it keeps the value that ClearStatusForParse
        // carried over.
        if (!nested)
            s.User.Protected = ParseBoolText(utext("protected")) ? 1 : 0;
        s.User.FollowersCount = ucount("followers_count");
        s.User.FriendsCount = ucount("friends_count");
        s.User.StatusesCount = ucount("statuses_count");
        renderTwitterEntities(node, s, nested);
        break;
    case 2:
    case 4:
        common();
        // Must come before the rendering and the name search. ExtractReplyName ends a name at an
        // ordinary space, so with a no-break space after it "@bob hi" would yield no name or one
        // that is too long.
        if (MicroBlogType == 4)
            s.Text.replace(QChar(0x00A0), u' ');
        s.HtmlText = RenderStatusHtml(s);
        s.Source = text(MicroBlogType == 2 ? "device" : "source");
        replyFields();
        s.InReplyToUserName = ExtractReplyName(s.Text);
        s.InReplyToNickName.clear();
        userBasics("screen_name", "name");
        s.User.Protected = ParseBoolText(utext("protected")) ? 1 : 0;
        s.User.FollowersCount = ucount("followers_count");
        break;
    case 3: {
        common();
        s.HtmlText = RenderStatusHtml(s);
        s.Source = text("source");
        replyFields();
        s.InReplyToNickName = s.InReplyToUserId;
        // With a photo the HTML rendered above is replaced: the text is cut at its first http
        // address, escaped, and followed by the picture. "Lunch" plus an address thus shows as
        // Lunch, a line break and the photo. Text itself stays complete.
        const QDomElement photo = XmlChildByName(node, QStringLiteral("photo"));
        if (!photo.isNull()) {
            s.ThumbnailPic = ReadXmlText(photo, QStringLiteral("thumburl"));
            s.MiddlePic = ReadXmlText(photo, QStringLiteral("imageurl"));
            s.OriginalPic = ReadXmlText(photo, QStringLiteral("largeurl"));
            const qsizetype at = s.Text.indexOf(QLatin1String("http://"), 0, Qt::CaseInsensitive);
            s.HtmlText = EscapeText(at < 0 ? s.Text : s.Text.left(at)) + QStringLiteral("<br />");
            // Both addresses are needed, one for the link and one for the picture. If either
            // fails, just the text and the line break remain.
            if (isWebAddress(s.OriginalPic) && isWebAddress(s.MiddlePic))
                s.HtmlText += QStringLiteral("<a href=\"%1\"><img src=\"%2\"></a>")
                                  .arg(s.OriginalPic.toHtmlEscaped(), s.MiddlePic.toHtmlEscaped());
        }
        userBasics("screen_name", "name");
        s.User.Protected = ParseBoolText(utext("protected")) ? 1 : 0;
        s.User.FollowersCount = ucount("followers_count");
        break;
    }
    case 5:
    case 6:
        s.CreatedAt = ParseReplyDate(text("created_at"));
        s.Id = text("id");
        // The service's link markup is reduced to the bare address first, so that RenderStatusHtml
        // can turn that address into a link.
        s.Text = StripLinks(text("text"));
        s.HtmlText = RenderStatusHtml(s);
        s.Source = text("source");
        replyFields();
        s.InReplyToUserName = text("in_reply_to_user_name");
        s.InReplyToNickName = text("in_reply_to_screen_name");
        userBasics("name", "screen_name");
        s.User.Protected = ParseBoolText(utext("protected")) ? 1 : 0;
        s.User.FollowersCount = ucount("followers_count");
        break;
    // Truncated, Favorited and the user's counts are not read for this type and stay as they were
    // in the record. The user's id doubles as the nick name.
    case 7:
        common();
        s.HtmlText = RenderStatusHtml(s);
        s.Source = text("source");
        s.InReplyToUserId = text("in_reply_to_user_id");
        s.InReplyToUserName = text("in_reply_to_screen_name");
        s.InReplyToNickName = s.InReplyToUserId;
        s.User.Id = utext("id");
        s.User.UserName = utext("name");
        s.User.NickName = s.User.Id;
        s.User.ProfileImageUrl = utext("profile_image_url");
        s.User.Url = DecodeUrlText(utext("url"));
        break;
    case 8:
    case 9:
        common();
        s.Source = ReadXmlInnerMarkup(node, QStringLiteral("source"));
        s.ThumbnailPic = text("thumbnail_pic");
        s.MiddlePic = text("bmiddle_pic");
        s.OriginalPic = text("original_pic");
        replyFields();
        s.InReplyToUserName = text("in_reply_to_user_name");
        s.InReplyToNickName = text("in_reply_to_screen_name");
        if (s.InReplyToNickName.isEmpty())
            s.InReplyToNickName = ExtractReplyName(s.Text);
        userBasics("name", "screen_name");
        // This one literal value is treated as no address at all.
        if (s.User.Url == u"http://1")
            s.User.Url.clear();
        s.User.FollowersCount = ucount("followers_count");
        s.User.FriendsCount = ucount("friends_count");
        s.User.StatusesCount = ucount("statuses_count");
        // Rendered last, because for these types it needs the pictures and also the user's id and
        // name, which it turns into a link wherever the name occurs in the text.
        s.HtmlText = RenderStatusHtml(s);
        break;
    case 10: {
        s.Id = text("id");
        if (s.Id.isEmpty())
            s.Id = text("tweetid");
        // An outer status prefers time and falls back to timestamp; a nested one reads timestamp
        // only.
        QString time = text(nested ? "timestamp" : "time");
        if (time.isEmpty() && !nested)
            time = text("timestamp");
        // Keeps the raw time text of the outer status parsed last. A nested status must not touch
        // it, or its older time would replace the outer one.
        if (!nested)
            PageTime = time;
        s.CreatedAt = TPvLibUtils::UnixTextToDateTime(time);
        s.Source = text("from");
        s.Text = text("text");
        const QString image = text("image");
        // The service gives one base address, and the suffix selects the size: base p gives p/160,
        // p/460 and p/2000. Without an image it is enough to clear OriginalPic, since
        // AppendPictureMarkup adds no picture when the large address is empty.
        if (!image.isEmpty()) {
            s.ThumbnailPic = image + QStringLiteral("/160");
            s.MiddlePic = image + QStringLiteral("/460");
            s.OriginalPic = image + QStringLiteral("/2000");
        } else {
            s.OriginalPic.clear();
        }
        s.InReplyToUserId = ExtractReplyName(s.Text);
        s.InReplyToUserName = s.InReplyToUserId;
        // The order matters: rendering needs the links still present in Text, and only after it
        // does StripLinks reduce Text to its plain form. The other way round the links would be
        // missing from the HTML.
        s.HtmlText = RenderStatusHtml(s, ReadXmlText(XmlChildByName(node, QStringLiteral("video")), QStringLiteral("player")));
        s.Text = StripLinks(s.Text);
        // The author's data are direct children of the status here, not of a user element, so the
        // utext reader is not used. The account name serves as both id and user name, and forms
        // the profile address.
        s.User.Id = text("name");
        s.User.UserName = s.User.Id;
        s.User.NickName = text("nick");
        s.User.Location = text("location");
        s.User.Url = QStringLiteral("http://") + Settings.Value(QStringLiteral("TencentWebHost")) + u'/' + s.User.UserName;
        const QString head = text("head");
        if (!head.isEmpty())
            s.User.ProfileImageUrl = head + QStringLiteral("/100");
        break;
    }
    case 12:
        // The lambda is passed as the reader. The HTML is made inside that call, before the user
        // is read, which works because rendering for type 12 does not use the user.
        readSohuStatus(text, s);
        userBasics("name", "screen_name");
        if (s.User.UserName.isEmpty())
            s.User.UserName = s.User.Id;
        s.User.Protected = ParseBoolText(utext("protected")) ? 1 : 0;
        s.User.FollowersCount = ucount("followers_count");
        // The two counts of a nested user are left alone and keep what ClearStatusForParse carried
        // over.
        if (!nested) {
            s.User.FriendsCount = ucount("friends_count");
            s.User.StatusesCount = ucount("statuses_count");
        }
        break;
    default:
        break;
    }
}

// Reads one element into a record: the outer fields first, then a forwarded or answered status
// into RetweetedStatus. The outer record can itself be passed as a TPvMBMicroBlogRetweetStatusRec,
// so parseXmlStatusPart serves both levels. A null element leaves a record that has only been
// through ClearStatusForParse.
void TPvJMicroBlogCommonApi::ParseXmlStatus(const QDomElement& node, TPvMBMicroBlogStatusRec& status)
{
    ClearStatusForParse(status);
    if (node.isNull())
        return;
    // This type does not use parseXmlStatusPart. It knows two element names with different
    // children; with any other name the record is merely cleared.
    if (MicroBlogType == 15) {
        const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
        const auto sourceLink = [&](const QString& href, const QString& shown) {
            return href.isEmpty() ? EscapeText(shown) : anchor(href, EscapeText(shown));
        };
        const QString profileBase = QStringLiteral("http://") + Settings.Value(QStringLiteral("RenrenWebHost")) + u'/';
        if (node.tagName() == u"feed_post") {
            status.Text = text("message");
            status.HtmlText = RenderStatusHtml(status);
            status.CreatedAt = ParseReplyDate(text("update_time"));
            status.Id = text("post_id");
            // Without a message the title and description take its place. They are escaped and
            // linked separately, so the line break between them stays markup in the HTML, while
            // Text gets a plain line end.
            if (status.Text.isEmpty()) {
                status.Text = text("title") + QStringLiteral("\r\n") + text("description");
                status.HtmlText = LinkifyUrls(EscapeText(text("title"))) + QStringLiteral("<br />")
                                  + LinkifyUrls(EscapeText(text("description")));
            }
            const QDomElement source = XmlChildByName(node, QStringLiteral("source"));
            status.Source = sourceLink(ReadXmlText(source, QStringLiteral("href")), ReadXmlText(source, QStringLiteral("text")));
            status.ThumbnailPic.clear();
            status.MiddlePic.clear();
            status.OriginalPic.clear();
            const QDomElement media = XmlChildByName(XmlChildByName(node, QStringLiteral("attachment")), QStringLiteral("feed_media"));
            // Only a photo fills the picture fields. One address serves as both thumbnail and
            // middle size, and also as the original when raw_src is empty. The picture does not
            // enter the HTML, since rendering for this type only adds links.
            if (ReadXmlText(media, QStringLiteral("media_type")) == u"photo") {
                status.ThumbnailPic = ReadXmlText(media, QStringLiteral("src"));
                status.MiddlePic = status.ThumbnailPic;
                status.OriginalPic = ReadXmlText(media, QStringLiteral("raw_src"));
                if (status.OriginalPic.isEmpty())
                    status.OriginalPic = status.ThumbnailPic;
                const QString content = ReadXmlText(media, QStringLiteral("content"));
                // A caption replaces whatever text was found above, so the HTML has to be rendered
                // again from it.
                if (!content.isEmpty()) {
                    status.Text = content;
                    status.HtmlText = RenderStatusHtml(status);
                }
            }
            status.Truncated = 0;
            status.InReplyToStatusId = text("source_id");
            status.InReplyToUserId.clear();
            status.InReplyToUserName.clear();
            status.InReplyToNickName.clear();
            status.Favorited = 0;
            // The whole user record is replaced, so no count or mark from an earlier use of the
            // record survives.
            status.User = TPvMBMicroBlogUserRec{};
            status.User.Id = text("actor_id");
            status.User.UserName = text("name");
            status.User.NickName = status.User.UserName;
            status.User.ProfileImageUrl = text("headurl");
            status.User.Url = profileBase + status.User.Id + QStringLiteral("/profile");
        } else if (node.tagName() == u"status") {
            const QString forward = text("forward_message");
            status.CreatedAt = ParseReplyDate(text("time"));
            status.Id = text("status_id");
            // For a forwarding status Text is left as it was at this point; the last block sets
            // both Text and the HTML from the forwarder's words.
            if (forward.isEmpty())
                status.Text = text("message");
            status.Source = sourceLink(text("source_url"), text("source_name"));
            status.ThumbnailPic.clear();
            status.MiddlePic.clear();
            status.OriginalPic.clear();
            status.InReplyToStatusId.clear();
            status.InReplyToUserId.clear();
            status.InReplyToUserName.clear();
            status.InReplyToNickName.clear();
            status.Truncated = 0;
            status.Favorited = 0;
            status.HtmlText = RenderStatusHtml(status);
            const QDomElement place = XmlChildByName(node, QStringLiteral("place"));
            status.User = TPvMBMicroBlogUserRec{};
            status.User.Id = text("uid");
            status.User.UserName = ReadXmlText(place, QStringLiteral("name"));
            status.User.NickName = status.User.UserName;
            status.User.Location = ReadXmlText(place, QStringLiteral("location"));
            status.User.Url = profileBase + status.User.Id + QStringLiteral("/profile");
            // The forwarder's words become the outer text, and the root fields describe the status
            // being forwarded. Without such words RetweetedStatus stays as ClearStatusForParse
            // left it.
            if (!forward.isEmpty()) {
                status.Text = forward;
                status.HtmlText = RenderStatusHtml(status);
                auto& r = status.RetweetedStatus;
                r.Id = text("root_status_id");
                r.Text = text("root_message");
                r.HtmlText = RenderStatusHtml(r);
                r.User.Id = text("root_uid");
                r.User.UserName = text("root_username");
                r.User.NickName = r.User.UserName;
            }
        }
        return;
    }
    parseXmlStatusPart(node, status, false);
    QDomElement nested;
    switch (MicroBlogType) {
    case 1:
    case 12:
        nested = XmlChildByName(node, QStringLiteral("retweeted_status"));
        break;
    case 8:
    case 9:
        // A comment has two shapes. If it answers another comment, that comment supplies the reply
        // fields and the commented status becomes the nested one. If not, the status itself
        // supplies the reply fields and nothing is nested.
        if (node.tagName() != u"comment") {
            nested = XmlChildByName(node, QStringLiteral("retweeted_status"));
        } else {
            QDomElement answered = XmlChildByName(node, QStringLiteral("reply_comment"));
            if (!answered.isNull())
                nested = XmlChildByName(node, QStringLiteral("status"));
            else
                answered = XmlChildByName(node, QStringLiteral("status"));
            const QDomElement user = XmlChildByName(answered, QStringLiteral("user"));
            // Overwrites the reply fields that parseXmlStatusPart has just filled, so this must
            // come after that call.
            status.InReplyToStatusId = ReadXmlText(answered, QStringLiteral("id"));
            status.InReplyToUserId = ReadXmlText(user, QStringLiteral("id"));
            status.InReplyToUserName = ReadXmlText(user, QStringLiteral("name"));
            status.InReplyToNickName = ReadXmlText(user, QStringLiteral("screen_name"));
        }
        break;
    case 10: {
        const QDomElement source = XmlChildByName(node, QStringLiteral("source"));
        // A source element counts as a forwarded status only if it has text; an empty one leaves
        // the nested record cleared.
        if (!source.isNull() && !ReadXmlText(source, QStringLiteral("text")).isEmpty())
            nested = source;
        break;
    }
    default:
        break;
    }
    if (!nested.isNull())
        parseXmlStatusPart(nested, status.RetweetedStatus, true);
    // Runs after the nested status has been read, because an answered text takes precedence and
    // overwrites the id, text and user names there.
    if (MicroBlogType == 12)
        readSohuAnsweredStatus([&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); }, status);
}

// The hook is asked first. If it answers true its list is final, even when empty, and the search
// by element name is not made.
void TPvJMicroBlogCommonApi::FindXmlStatusNodes(const QDomElement& node, QList<QDomElement>& nodes)
{
    nodes.clear();
    if (FindStatusNodesHook(node, nodes))
        return;
    if (MicroBlogType == 10) {
        FindXmlNodes(node, QStringLiteral("info"), false, nodes);
        // When node holds no entries, the search starts again from the data element of the loaded
        // document, whatever node was.
        if (nodes.isEmpty())
            FindXmlNodes(XmlChildByName(XmlDocument.documentElement(), QStringLiteral("data")), QStringLiteral("info"),
                         false, nodes);
    } else {
        FindXmlNodes(node, QStringLiteral("status"), false, nodes);
    }
}

// Appends statuses to list until one of the stop conditions applies. The answer is true only if
// the loop ran to its end and at least one status was added; a stop gives false, but what was
// appended before it stays in the list.
bool TPvJMicroBlogCommonApi::parseXmlStatusItems(const QString& stopId, const QDomElement& node,
                                                 TPvMBMicroBlogStatusArray& list, bool useLimit, pv::TDateTime limit)
{
    QList<QDomElement> nodes;
    FindXmlStatusNodes(node, nodes);
    if (nodes.isEmpty())
        return false;
    // Elements of this type are visited from last to first. That decides the order in the list,
    // which status meets a stop condition first, and which one gets the duplicate test.
    if (MicroBlogType == 10)
        std::reverse(nodes.begin(), nodes.end());
    const qsizetype before = list.size();
    bool first = true;
    for (const auto& element : nodes) {
        TPvMBMicroBlogStatusRec item;
        ParseXmlStatus(element, item);
        // A limit of 0 means no limit, even when useLimit is set.
        if (useLimit && limit != 0) {
            // The types differ at equality: a status dated exactly at the limit is still taken for
            // type 10 but ends the run for the others.
            const bool old = MicroBlogType == 10 ? item.CreatedAt < limit : item.CreatedAt <= limit;
            if (old)
                return false;
        }
        // The status with this id is not added itself. An empty stopId switches the test off, so a
        // status without an id does not end the run.
        if (!stopId.isEmpty() && item.Id == stopId)
            return false;
        // The first element visited is the one the duplicate test is for, even when it is skipped.
        const bool firstItem = first;
        first = false;
        // The service sends this sentence, saying that the post was deleted, in place of the text.
        // Such an entry is passed over without ending the run.
        if ((MicroBlogType == 8 || MicroBlogType == 9) && item.Text == u"此微博已被删除。")
            continue;
        // If the batch begins with a status the list already holds, the whole batch is taken as
        // known. Later elements are not checked, so a duplicate further on would be appended.
        if (firstItem && StatusListContainsId(item.Id, list))
            return false;
        list.append(std::move(item));
    }
    // Elements that were all skipped count as nothing found, so the answer is false in that case
    // too.
    return list.size() > before;
}

// New statuses go to the end of list, which is not cleared here. The 0 is only a filler, as the
// time limit is switched off.
bool TPvJMicroBlogCommonApi::ParseXmlStatusList(const QString& stopId, const QDomElement& node,
                                                TPvMBMicroBlogStatusArray& list)
{
    return parseXmlStatusItems(stopId, node, list, false, 0);
}

// Only the time limit ends this run early, apart from a first status already in the list; the
// empty id disables the stop by id.
bool TPvJMicroBlogCommonApi::ParseXmlStatusListSince(const QDomElement& node, TPvMBMicroBlogStatusArray& list,
                                                     pv::TDateTime limit)
{
    return parseXmlStatusItems(QString(), node, list, true, limit);
}

// Reading the JSON replies (NetEase Weibo, Sohu Weibo, Plurk) into the reply records.
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

namespace {

// Bit flags that readJsonUser tests one by one, so a caller can join them: Followers | Friends is
// 3 and leaves StatusesCount as it was. AllCounts must stay the sum of the single bits, 1 + 2 + 4
// = 7.
enum UserCounts { Followers = 1, Friends = 2, Statuses = 4, AllCounts = 7 };

} // namespace

// A null value and a value that is not a list both give an empty list, so the list parsers need
// only one isEmpty test before they loop.
QList<TPvJJSONRef> TPvJMicroBlogCommonApi::AsJsonList(const TPvJJSONRef& value)
{
    return value && value->isList() ? value->items : QList<TPvJJSONRef>{};
}

// Builds the picture address from the user id and the avatar number. Without has_profile_image
// equal to "1" the default picture is used and the id plays no part. With id 42, an avatar of "3"
// gives "/42-medium3.gif", while an empty or "0" avatar gives "/42-medium.gif".
QString TPvJMicroBlogCommonApi::plurkAvatar(const TPvJJSONRef& o, const QString& id) const
{
    if (ReadJsonText(o, QStringLiteral("has_profile_image")) != u"1")
        return QStringLiteral("http://") + Settings.Value(QStringLiteral("PlurkWebHost")) + QStringLiteral("/static/default_medium.gif");
    const QString avatar = ReadJsonText(o, QStringLiteral("avatar"));
    const QString base = QStringLiteral("http://") + Settings.Value(QStringLiteral("PlurkAvatarHost")) + u'/' + id;
    if (avatar.isEmpty() || avatar == u"0")
        return base + QStringLiteral("-medium.gif");
    return base + QStringLiteral("-medium") + avatar + QStringLiteral(".gif");
}

// Id has to be read before plurkAvatar is called and UserName before Url is built, because both
// addresses are made from those fields. No counts are touched here, so a caller may set them
// before or after this call.
void TPvJMicroBlogCommonApi::readPlurkUser(const TPvJJSONRef& o, TPvMBMicroBlogUserRec& u)
{
    u.Id = ReadJsonText(o, QStringLiteral("id"));
    u.UserName = ReadJsonText(o, QStringLiteral("nick_name"));
    u.NickName = ReadJsonText(o, QStringLiteral("full_name"));
    u.Location = ReadJsonText(o, QStringLiteral("location"));
    u.ProfileImageUrl = plurkAvatar(o, u.Id);
    u.Url = QStringLiteral("http://") + Settings.Value(QStringLiteral("PlurkWebHost")) + u'/' + u.UserName;
}

// Fills a user for the NetEase and Sohu replies. A null object leaves the record as it stands, so
// callers pass the result of JsonChildByName without testing it. The counts argument says which of
// the three count fields are written; the others keep their old value.
void TPvJMicroBlogCommonApi::readJsonUser(const TPvJJSONRef& o, TPvMBMicroBlogUserRec& u, int counts)
{
    if (!o)
        return;
    const auto text = [&](const char* name) { return ReadJsonText(o, QString::fromLatin1(name)); };
    u.Id = text("id");
    u.Location = text("location");
    u.Description = text("description");
    u.ProfileImageUrl = text("profile_image_url");
    // The two name fields change roles between the services: for type 11 screen_name is the user
    // name and name the nickname, otherwise it is the reverse. Swapping them would also break the
    // web address built from UserName below.
    if (MicroBlogType == 11) {
        u.UserName = text("screen_name");
        u.NickName = text("name");
        u.Url = text("url");
        if (u.Url.isEmpty())
            u.Url = QStringLiteral("http://") + Settings.Value(QStringLiteral("NetEaseWebHost")) + u'/' + u.UserName;
    } else {
        u.UserName = text("name");
        // The id stands in for a missing name, so UserName is empty only when the reply has no id
        // either.
        if (u.UserName.isEmpty())
            u.UserName = u.Id;
        u.NickName = text("screen_name");
        u.Url = DecodeUrlText(text("url"));
        u.Protected = ParseBoolText(text("protected")) ? 1 : 0;
    }
    if (counts & Followers)
        u.FollowersCount = ParseIntText(text("followers_count"));
    if (counts & Friends)
        u.FriendsCount = ParseIntText(text("friends_count"));
    if (counts & Statuses)
        u.StatusesCount = ParseIntText(text("statuses_count"));
}

QString TPvJMicroBlogCommonApi::takeNetEasePicture(QString& text) const
{
    const QString prefix = QStringLiteral("http://") + Settings.Value(QStringLiteral("NetEasePictureHost")) + u'/';
    const qsizetype at = text.indexOf(prefix);
    if (at < 0)
        return {};
    const qsizetype codeStart = at + prefix.size();
    const qsizetype space = text.indexOf(u' ', codeStart);
    const QString picture = prefix + (space < 0 ? text.mid(codeStart) : text.mid(codeStart, space - codeStart));
    text.remove(text.indexOf(picture), picture.size());
    return picture;
}

// Reads a status or the one nested in it. readSohuStatus gets only a function that looks up a
// field by name, so it does not touch the JSON object itself. For a nested status just the
// follower count of its user is read.
void TPvJMicroBlogCommonApi::parseJsonSohuStatus(const TPvJJSONRef& o, TPvMBMicroBlogRetweetStatusRec& s, bool nested)
{
    readSohuStatus([&](const char* name) { return ReadJsonText(o, QString::fromLatin1(name)); }, s);
    readJsonUser(JsonChildByName(o, QStringLiteral("user")), s.User, nested ? Followers : AllCounts);
}

// Clears the record and then fills it in the way of the current service; an unlisted type leaves
// it cleared. The object is taken by value because the NetEase branch may point it at a nested
// status.
void TPvJMicroBlogCommonApi::ParseJsonStatus(TPvJJSONRef o, TPvMBMicroBlogStatusRec& s)
{
    ClearStatusForParse(s);
    // Captures o by reference on purpose: when o is set to another object below, the same reader
    // reads from that one.
    const auto text = [&](const char* name) { return ReadJsonText(o, QString::fromLatin1(name)); };
    switch (MicroBlogType) {
    case 11: {
        s.Id = text("id");
        // An outer object without an id is only a wrapper here. From this point o is the retweeted
        // status, so every later read in this branch, the user included, comes from it.
        if (s.Id.isEmpty()) {
            o = JsonChildByName(o, QStringLiteral("retweeted_status"));
            s.Id = text("id");
        }
        s.Source = text("source");
        s.CreatedAt = ParseReplyDate(text("created_at"));
        s.Text = text("text").trimmed();
        s.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
        // This must stand between reading the text and rendering it: the call removes the picture
        // link from s.Text, and the HTML made on the next line would otherwise still be built from
        // a text with the link in it.
        s.OriginalPic = takeNetEasePicture(s.Text);
        s.HtmlText = RenderStatusHtml(s);
        // Cursor belongs to the object, not to the record, and each parsed status overwrites it.
        // After a list it holds the value of the last item parsed, even when that item was not
        // appended.
        Cursor = text("cursor_id");
        // The first colon is percent-encoded: "12:34" becomes "12%3A34". A cursor without a colon
        // stays as it is.
        const qsizetype colon = Cursor.indexOf(u':');
        if (colon >= 0)
            Cursor.replace(colon, 1, QStringLiteral("%3A"));
        const QString flag = text("flag").toLower();
        // The same in_reply_to fields mean two things. For "retweet" they describe the status
        // passed on and fill RetweetedStatus; for "reply" they name the status and user being
        // answered. With any other flag they are ignored.
        if (flag == u"retweet") {
            auto& r = s.RetweetedStatus;
            r.Id = text("in_reply_to_status_id");
            r.CreatedAt = ParseReplyDate(text("retweet_created_at"));
            r.Text = text("in_reply_to_status_text").trimmed();
            r.User.Id = text("in_reply_to_user_id");
            r.User.UserName = text("in_reply_to_screen_name");
            r.User.NickName = text("in_reply_to_user_name");
            r.User.Url = QStringLiteral("http://") + Settings.Value(QStringLiteral("NetEaseWebHost")) + u'/' + r.User.UserName;
            // As with the outer status, the picture is taken out of the text before the HTML is
            // rendered.
            r.OriginalPic = takeNetEasePicture(r.Text);
            r.HtmlText = RenderStatusHtml(r);
        } else if (flag == u"reply") {
            s.InReplyToStatusId = text("in_reply_to_status_id");
            s.InReplyToUserId = text("in_reply_to_user_id");
            s.Favorited = ParseBoolText(text("favorited")) ? 1 : 0;
            s.InReplyToUserName = text("in_reply_to_screen_name");
            s.InReplyToNickName = text("in_reply_to_user_name");
            // When the reply carries no nickname of the answered user, it is sought in the text of
            // the status.
            if (s.InReplyToNickName.isEmpty())
                s.InReplyToNickName = ExtractReplyName(s.Text);
        }
        // StatusesCount is not asked for here, so it keeps the value it had after
        // ClearStatusForParse.
        readJsonUser(JsonChildByName(o, QStringLiteral("user")), s.User, Followers | Friends);
        break;
    }
    case 12: {
        parseJsonSohuStatus(o, s, false);
        // A missing field or one that is not an object leaves RetweetedStatus as
        // ClearStatusForParse left it.
        const TPvJJSONRef retweeted = JsonChildByName(o, QStringLiteral("retweeted_status"));
        if (retweeted && retweeted->isObject())
            parseJsonSohuStatus(retweeted, s.RetweetedStatus, true);
        // The reader still looks at the outer status, since o is not changed in this branch.
        readSohuAnsweredStatus(text, s);
        break;
    }
    case 13: {
        // Two shapes arrive here. With a plurk_id at the top, the object is itself a plurk or a
        // response to one; without it, the user and the plurk are looked for as separate children.
        const QString plurkId = text("plurk_id");
        if (!plurkId.isEmpty()) {
            s.Id = plurkId;
            s.CreatedAt = ParseReplyDate(text("posted"));
            s.Text = text("content").trimmed();
            s.HtmlText = RenderStatusHtml(s);
            // Only the id of the author is known in this shape. parseJsonStatusItems uses it as
            // the key to find the full user, so the fallback to user_id decides whether that
            // lookup has anything to go by.
            s.User.Id = text("owner_id");
            if (s.User.Id.isEmpty())
                s.User.Id = text("user_id");
            // An id besides the plurk_id marks a response. With plurk_id 70 and id 9 the record
            // gets Id 9 and InReplyToStatusId 70; without an id it keeps Id 70 and answers
            // nothing.
            const QString responseId = text("id");
            if (!responseId.isEmpty()) {
                s.InReplyToStatusId = plurkId;
                s.Id = responseId;
            }
            s.Favorited = ParseBoolText(text("favorite")) ? 1 : 0;
        } else {
            // The children are read independently, so a reply holding just one of them still fills
            // its half of the record.
            const TPvJJSONRef user = JsonChildByName(o, QStringLiteral("user"));
            if (user)
                readPlurkUser(user, s.User);
            const TPvJJSONRef plurk = JsonChildByName(o, QStringLiteral("plurk"));
            if (plurk) {
                s.Id = ReadJsonText(plurk, QStringLiteral("plurk_id"));
                s.CreatedAt = ParseReplyDate(ReadJsonText(plurk, QStringLiteral("posted")));
                s.Text = ReadJsonText(plurk, QStringLiteral("content")).trimmed();
                s.HtmlText = RenderStatusHtml(s);
                s.Favorited = ParseBoolText(ReadJsonText(plurk, QStringLiteral("favorite"))) ? 1 : 0;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Fills the user and, for NetEase, a short form of the latest status. The status text is taken as
// it comes: no picture is cut out and no HTML is rendered, unlike in ParseJsonStatus.
void TPvJMicroBlogCommonApi::ParseJsonBasicUserProfile(const TPvJJSONRef& o, TPvMBMicroBlogBasicUserProfileRec& p)
{
    switch (MicroBlogType) {
    case 11: {
        readJsonUser(o, p.User, AllCounts);
        const TPvJJSONRef st = JsonChildByName(o, QStringLiteral("status"));
        if (st) {
            // This reader is bound to the nested status, not to the user object around it.
            const auto text = [&](const char* name) { return ReadJsonText(st, QString::fromLatin1(name)); };
            p.Status.CreatedAt = ParseReplyDate(text("created_at"));
            p.Status.Id = text("id");
            p.Status.Text = text("text").trimmed();
            p.Status.Source = text("source");
            p.Status.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
            p.Status.InReplyToStatusId = text("in_reply_to_status_id");
            p.Status.InReplyToUserId = text("in_reply_to_user_id");
            p.Status.InReplyToUserName = text("in_reply_to_screen_name");
            p.Status.InReplyToNickName = text("in_reply_to_user_name");
        }
        break;
    }
    case 12:
        readJsonUser(o, p.User, AllCounts);
        break;
    case 13:
        readPlurkUser(o, p.User);
        break;
    default:
        break;
    }
}

// Fills the larger profile, partly through the basic parser. Which fields are set depends on the
// service, and those without a source in the reply keep what the caller had in them.
void TPvJMicroBlogCommonApi::ParseJsonExtendedUserProfile(const TPvJJSONRef& o, TPvMBMicroBlogExtendedUserProfileRec& p)
{
    const auto text = [&](const char* name) { return ReadJsonText(o, QString::fromLatin1(name)); };
    // Gives 0 for a missing field or one that is not a whole int: "15" gives 15, "" and "15a" give
    // 0.
    const auto zeroCount = [&](const char* name) {
        bool ok = false;
        const int v = text(name).toInt(&ok);
        return ok ? v : 0;
    };
    TPvMBMicroBlogBasicUserProfileRec basic;
    switch (MicroBlogType) {
    case 11:
        // Parsing into a separate basic record gives both the user and the latest status, which
        // are then copied over.
        ParseJsonBasicUserProfile(o, basic);
        p.User = basic.User;
        p.ProfileFriendsCount = zeroCount("friends_count");
        p.CreatedAt = ParseReplyDate(text("created_at"));
        p.FavouritesCount = zeroCount("favourites_count");
        p.ProfileStatusesCount = zeroCount("statuses_count");
        p.Status = basic.Status;
        break;
    case 12:
        readJsonUser(o, p.User, AllCounts);
        p.CreatedAt = ParseReplyDate(text("created_at"));
        p.FavouritesCount = ParseIntText(text("favourites_count"));
        break;
    case 13: {
        // Setting the follower count before readPlurkUser is fine only because that method writes
        // no counts.
        p.User.FollowersCount = ParseIntText(text("fans_count"));
        p.ProfileFriendsCount = zeroCount("friends_count");
        const TPvJJSONRef info = JsonChildByName(o, QStringLiteral("user_info"));
        if (info) {
            readPlurkUser(info, p.User);
            p.CreatedAt = ParseReplyDate(ReadJsonText(info, QStringLiteral("date_of_birth")));
        }
        // Takes the first plurk owned by the user as the latest status and skips those of others.
        // It compares with p.User.Id, so user_info has to be read before this loop.
        for (const auto& plurk : JsonListByName(o, QStringLiteral("plurks"))) {
            if (ReadJsonText(plurk, QStringLiteral("owner_id")) == p.User.Id) {
                p.Status.CreatedAt = ParseReplyDate(ReadJsonText(plurk, QStringLiteral("posted")));
                p.Status.Id = ReadJsonText(plurk, QStringLiteral("plurk_id"));
                p.Status.Text = ReadJsonText(plurk, QStringLiteral("content")).trimmed();
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Fills one message. For NetEase and Sohu the sender and recipient come nested in the message; for
// Plurk only the sender's id is known here, and ParseJsonDirectMessageList adds the rest of the
// sender.
void TPvJMicroBlogCommonApi::ParseJsonDirectMessage(const TPvJJSONRef& o, TPvMBMicroBlogDirectMessageInfoRec& m)
{
    const auto text = [&](const char* name) { return ReadJsonText(o, QString::fromLatin1(name)); };
    if (MicroBlogType == 11 || MicroBlogType == 12) {
        m.Id = text("id");
        m.SenderId = text("sender_id");
        m.RecipientId = text("recipient_id");
        m.CreatedAt = ParseReplyDate(text("created_at"));
        m.Text = text("text").trimmed();
        readJsonUser(JsonChildByName(o, QStringLiteral("sender")), m.Sender, AllCounts);
        readJsonUser(JsonChildByName(o, QStringLiteral("recipient")), m.Recipient, AllCounts);
        // The sender_screen_name and recipient_screen_name fields hold user names for type 11 but
        // nicknames for type 12, in line with readJsonUser. The type 11 nicknames are copied from
        // the nested users, which therefore must be read first.
        if (MicroBlogType == 11) {
            m.SenderUserName = text("sender_screen_name");
            m.RecipientUserName = text("recipient_screen_name");
            m.SenderNickName = m.Sender.NickName;
            m.RecipientNickName = m.Recipient.NickName;
        } else {
            m.SenderUserName.clear();
            m.RecipientUserName.clear();
            m.SenderNickName = text("sender_screen_name");
            m.RecipientNickName = text("recipient_screen_name");
        }
    } else if (MicroBlogType == 13) {
        m.Id = text("plurk_id");
        m.SenderId = text("owner_id");
        // Same fallback as for a status; the id found here is the key for the sender lookup in
        // plurk_users.
        if (m.SenderId.isEmpty())
            m.SenderId = text("user_id");
        m.CreatedAt = ParseReplyDate(text("posted"));
        m.Text = text("content").trimmed();
    }
}

// Splits one flat object into several records. For NetEase the root_ fields go to Status, the
// plain in_reply_to fields to ReplyComment, and the rest to Comment. Sohu has no root_ fields
// here, so its in_reply_to fields describe Status and ReplyComment is left alone. Other types
// change nothing.
void TPvJMicroBlogCommonApi::ParseJsonComment(const TPvJJSONRef& o, TPvMBMicroBlogCommentInfoRec& c)
{
    const auto text = [&](const char* name) { return ReadJsonText(o, QString::fromLatin1(name)); };
    const QString netEaseWeb = QStringLiteral("http://") + Settings.Value(QStringLiteral("NetEaseWebHost")) + u'/';
    if (MicroBlogType == 11) {
        c.Comment.CreatedAt = ParseReplyDate(text("created_at"));
        c.Comment.Id = text("id");
        c.Comment.Text = text("text").trimmed();
        c.Comment.Source = text("source");
        readJsonUser(JsonChildByName(o, QStringLiteral("user")), c.Comment.User, Followers);
        c.Status.Id = text("root_in_reply_to_status_id");
        c.Status.Text = text("root_in_reply_to_status_text").trimmed();
        c.Status.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
        c.Status.User.Id = text("root_in_reply_to_user_id");
        c.Status.User.UserName = text("root_in_reply_to_screen_name");
        c.Status.User.NickName = text("root_in_reply_to_user_name");
        // An address already in the record is kept; only an empty one is built from the user name
        // just read.
        if (c.Status.User.Url.isEmpty())
            c.Status.User.Url = netEaseWeb + c.Status.User.UserName;
        c.ReplyComment.Id = text("in_reply_to_status_id");
        c.ReplyComment.Text = text("in_reply_to_status_text").trimmed();
        c.ReplyComment.User.Id = text("in_reply_to_user_id");
        c.ReplyComment.User.UserName = text("in_reply_to_screen_name");
        c.ReplyComment.User.NickName = text("in_reply_to_user_name");
        if (c.ReplyComment.User.Url.isEmpty())
            c.ReplyComment.User.Url = netEaseWeb + c.ReplyComment.User.UserName;
    } else if (MicroBlogType == 12) {
        c.Comment.CreatedAt = ParseReplyDate(text("created_at"));
        c.Comment.Id = text("id");
        c.Comment.Text = text("text").trimmed();
        c.Comment.Source = text("source");
        c.Comment.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
        c.Comment.Favorited = ParseBoolText(text("favorited")) ? 1 : 0;
        readJsonUser(JsonChildByName(o, QStringLiteral("user")), c.Comment.User, Followers);
        c.Status.Id = text("in_reply_to_status_id");
        c.Status.Text = text("in_reply_to_status_text").trimmed();
        c.Status.User.Id = text("in_reply_to_user_id");
        // The reply names this user only by nickname, so an older user name in the record is
        // cleared instead of being left beside the new nickname.
        c.Status.User.UserName.clear();
        c.Status.User.NickName = text("in_reply_to_screen_name");
    }
}

// Appends one page of statuses. True means that the whole page was taken; false means that the
// page was empty or a stop was met. Items appended before the stop stay in the list: with ids 9,
// 8, 7 and stopId 7, the list gains 9 and 8 and the result is false.
bool TPvJMicroBlogCommonApi::parseJsonStatusItems(const QString& stopId, const TPvJJSONRef& reply,
                                                  TPvMBMicroBlogStatusArray& list, pv::TDateTime limit)
{
    const QList<TPvJJSONRef> items = MicroBlogType == 13 ? JsonListByName(reply, QStringLiteral("plurks")) : AsJsonList(reply);
    if (items.isEmpty())
        return false;
    // Plurk keeps the authors apart from the plurks, in an object keyed by user id; it is used
    // below for type 13 only.
    const TPvJJSONRef plurkUsers = JsonChildByName(reply, QStringLiteral("plurk_users"));
    const qsizetype before = list.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        TPvMBMicroBlogStatusRec item;
        ParseJsonStatus(items[i], item);
        if (!stopId.isEmpty() && item.Id == stopId)
            return false;
        // A limit of 0 switches this test off. An item exactly as old as the limit counts as
        // already known and ends the page.
        if (limit != 0 && item.CreatedAt <= limit)
            return false;
        // Only the first item is compared with the list: if it is there already, the page is taken
        // as a repeat of an earlier one. Later items are not checked.
        if (i == 0 && StatusListContainsId(item.Id, list))
            return false;
        if (MicroBlogType == 13) {
            TPvMBMicroBlogBasicUserProfileRec owner;
            // The id set by ParseJsonStatus is the lookup key, so it is used before the whole user
            // record is replaced.
            ParseJsonBasicUserProfile(JsonChildByName(plurkUsers, item.User.Id), owner);
            item.User = owner.User;
        }
        list.append(std::move(item));
    }
    return list.size() > before;
}

// Reads until stopId is met, without a date limit; an empty stopId takes the whole page.
bool TPvJMicroBlogCommonApi::ParseJsonStatusList(const QString& stopId, const TPvJJSONRef& reply,
                                                 TPvMBMicroBlogStatusArray& list)
{
    return parseJsonStatusItems(stopId, reply, list, 0);
}

// The counterpart that stops by date: the empty stop id turns the id test off.
bool TPvJMicroBlogCommonApi::ParseJsonStatusListSince(const TPvJJSONRef& reply, TPvMBMicroBlogStatusArray& list,
                                                      pv::TDateTime limit)
{
    return parseJsonStatusItems(QString(), reply, list, limit);
}

// Appends a page of users with the same meaning of the result as for statuses. The only stops are
// an empty reply and a first user who is in the list already.
bool TPvJMicroBlogCommonApi::ParseJsonUserList(const TPvJJSONRef& reply, TPvMBMicroBlogBasicUserProfileArray& list)
{
    const QList<TPvJJSONRef> items = AsJsonList(reply);
    if (items.isEmpty())
        return false;
    const qsizetype before = list.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        TPvMBMicroBlogBasicUserProfileRec item;
        ParseJsonBasicUserProfile(items[i], item);
        if (i == 0 && UserListContainsId(item.User.Id, list))
            return false;
        list.append(std::move(item));
    }
    return list.size() > before;
}

// Works like parseJsonStatusItems, but stops by date or by a repeated first message and knows no
// stop id. Messages appended before a stop stay in the list.
bool TPvJMicroBlogCommonApi::ParseJsonDirectMessageList(const TPvJJSONRef& reply,
                                                        TPvMBMicroBlogDirectMessageInfoArray& list, pv::TDateTime limit)
{
    const QList<TPvJJSONRef> items = MicroBlogType == 13 ? JsonListByName(reply, QStringLiteral("plurks")) : AsJsonList(reply);
    if (items.isEmpty())
        return false;
    const TPvJJSONRef plurkUsers = JsonChildByName(reply, QStringLiteral("plurk_users"));
    const qsizetype before = list.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        TPvMBMicroBlogDirectMessageInfoRec item;
        ParseJsonDirectMessage(items[i], item);
        if (limit != 0 && item.CreatedAt <= limit)
            return false;
        if (i == 0 && MessageListContainsId(item.Id, list))
            return false;
        if (MicroBlogType == 13) {
            TPvMBMicroBlogBasicUserProfileRec sender;
            // The message holds just the id of its sender, so the full record is fetched from
            // plurk_users.
            ParseJsonBasicUserProfile(JsonChildByName(plurkUsers, item.SenderId), sender);
            item.Sender = sender.User;
        }
        list.append(std::move(item));
    }
    return list.size() > before;
}

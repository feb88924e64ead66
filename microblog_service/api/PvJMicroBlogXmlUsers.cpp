// Reading users, direct messages and comments of the XML services.
#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

namespace {

// Bits naming the optional elements readXmlUser should read. They combine with |, so Counts is 2 +
// 4 + 8 = 14 and Protected | Counts is 15; a new value needs an unused bit.
enum UserFields { Protected = 1, Followers = 2, Friends = 4, Statuses = 8, Counts = Followers | Friends | Statuses };

} // namespace

// Text fields are assigned on every call, while the protected flag and the counts are assigned
// only when their bit is in fields. Whatever the record held before survives for a bit left out,
// so callers pass 0 or a narrower mask to keep the remaining values as they were.
void TPvJMicroBlogCommonApi::readXmlUser(const QDomElement& node, TPvMBMicroBlogUserRec& u, bool sinaPair, int fields)
{
    const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
    u.Id = text("id");
    // The same two elements swap roles between services. With sinaPair true, name "ann" and
    // screen_name "Ann B" give UserName "ann" and NickName "Ann B"; with false the two results are
    // exchanged.
    u.UserName = text(sinaPair ? "name" : "screen_name");
    u.NickName = text(sinaPair ? "screen_name" : "name");
    u.Location = text("location");
    u.Description = text("description");
    u.ProfileImageUrl = text("profile_image_url");
    u.Url = DecodeUrlText(text("url"));
    if (fields & Protected)
        u.Protected = ParseBoolText(text("protected")) ? 1 : 0;
    if (fields & Followers)
        u.FollowersCount = ParseIntText(text("followers_count"));
    if (fields & Friends)
        u.FriendsCount = ParseIntText(text("friends_count"));
    if (fields & Statuses)
        u.StatusesCount = ParseIntText(text("statuses_count"));
    if ((MicroBlogType == 8 || MicroBlogType == 9) && u.Url == u"http://1")
        u.Url.clear();
    // Type 12 falls back to the id when no name was sent. This relies on Id having been read
    // above.
    if (MicroBlogType == 12 && u.UserName.isEmpty())
        u.UserName = u.Id;
}

// A null node leaves the record untouched, which lets callers hand over the result of
// XmlChildByName without checking whether the status element exists.
void TPvJMicroBlogCommonApi::readXmlStatusInfo(const QDomElement& node, TPvMBMicroBlogStatusInfoRec& s)
{
    if (node.isNull())
        return;
    const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
    s.CreatedAt = ParseReplyDate(text("created_at"));
    s.Id = text("id");
    s.Text = text("text");
    // The pattern has no closing semicolon: "a&#160b" becomes "a b". It has to run after Text is
    // assigned.
    if (MicroBlogType == 4)
        s.Text.replace(QStringLiteral("&#160"), QStringLiteral(" "));
    s.Source = text(MicroBlogType == 2 ? "device" : "source");
    s.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
    s.InReplyToStatusId = text("in_reply_to_status_id");
    s.InReplyToUserId = text("in_reply_to_user_id");
    s.Favorited = ParseBoolText(text("favorited")) ? 1 : 0;
    // Decides which name in_reply_to_screen_name stands for. Types 5 and 6 send both names, types
    // 8 and 9 send just the nickname, and the remaining types treat the element as the user name.
    // The name that was not sent is cleared so that a reused record keeps no old value.
    switch (MicroBlogType) {
    case 5:
    case 6:
        s.InReplyToUserName = text("in_reply_to_user_name");
        s.InReplyToNickName = text("in_reply_to_screen_name");
        break;
    case 8:
    case 9:
        s.InReplyToUserName.clear();
        s.InReplyToNickName = text("in_reply_to_screen_name");
        break;
    default:
        s.InReplyToUserName = text("in_reply_to_screen_name");
        s.InReplyToNickName.clear();
    }
}

// Maps one user element to a profile by service type, using readXmlUser where the element names
// fit and reading by hand for types 10 and 15. An unlisted type leaves p unchanged. Type 10 may
// also overwrite the member PageTime, so the call can change more than p.
void TPvJMicroBlogCommonApi::ParseXmlBasicUserProfile(const QDomElement& node, TPvMBMicroBlogBasicUserProfileRec& p)
{
    const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
    const QDomElement status = XmlChildByName(node, QStringLiteral("status"));
    switch (MicroBlogType) {
    case 1: case 3: case 4:
        readXmlUser(node, p.User, false, Protected | Counts);
        readXmlStatusInfo(status, p.Status);
        break;
    // The mask is 1 + 2 = 3 here, so FriendsCount and StatusesCount keep the values the record
    // came in with.
    case 2:
        readXmlUser(node, p.User, false, Protected | Followers);
        readXmlStatusInfo(status, p.Status);
        break;
    case 5: case 6:
        readXmlUser(node, p.User, true, Protected | Followers);
        readXmlStatusInfo(status, p.Status);
        break;
    // With mask 0 neither the flag nor a count is read. The nickname taken from screen_name is
    // then replaced by the user name, so both names match.
    case 7:
        readXmlUser(node, p.User, true, 0);
        p.User.NickName = p.User.UserName;
        break;
    case 8: case 9:
        readXmlUser(node, p.User, true, Counts);
        p.User.Description = TPvLibUtils::HTMLDecodeText(p.User.Description);
        readXmlStatusInfo(status, p.Status);
        break;
    // Type 10 has its own element names and sends no separate id, so the account name serves as
    // both Id and UserName.
    case 10: {
        p.User.UserName = text("name");
        p.User.Id = p.User.UserName;
        p.User.NickName = text("nick");
        p.User.Location = text("location");
        const QString head = text("head");
        // Without this check a user with no picture would get the bare text "/100" as an image
        // address.
        if (!head.isEmpty())
            p.User.ProfileImageUrl = head + QStringLiteral("/100");
        p.User.Url = QStringLiteral("http://") + Settings.Value(QStringLiteral("TencentWebHost")) + u'/' + p.User.UserName;
        p.User.FollowersCount = ParseIntText(text("fansnum"));
        p.User.FriendsCount = ParseIntText(text("idolnum"));
        p.User.StatusesCount = ParseIntText(text("tweetnum"));
        const QDomElement tweet = XmlChildByName(node, QStringLiteral("tweet"));
        if (!tweet.isNull()) {
            p.Status.Id = ReadXmlText(tweet, QStringLiteral("id"));
            // The raw timestamp is kept in the member as well as converted. When a list is parsed,
            // each user with a tweet overwrites it, so the last such user's time remains.
            PageTime = ReadXmlText(tweet, QStringLiteral("timestamp"));
            p.Status.CreatedAt = TPvLibUtils::UnixTextToDateTime(PageTime);
            p.Status.Source = ReadXmlText(tweet, QStringLiteral("from"));
            p.Status.Text = ReadXmlText(tweet, QStringLiteral("text"));
            // The first "@" in the text supplies the replied-to user, up to the next space. In "hi
            // @ann ok" the "@" is at 3 and the space at 7, so mid(4, 3) yields "ann". In "hi @ann"
            // there is no space, and length -1 takes the rest. Text without "@" leaves
            // InReplyToUserId alone.
            const qsizetype at = p.Status.Text.indexOf(u'@');
            if (at >= 0) {
                const qsizetype space = p.Status.Text.indexOf(u' ', at + 1);
                p.Status.InReplyToUserId = p.Status.Text.mid(at + 1, space < 0 ? -1 : space - at - 1);
            }
        }
        break;
    }
    case 12:
        readXmlUser(node, p.User, true, Protected | Counts);
        break;
    case 15: {
        p.User.Id = text("uid");
        // The id may come under either element name; uid wins and id is consulted when uid is
        // empty. The profile address below is built from the result.
        if (p.User.Id.isEmpty())
            p.User.Id = text("id");
        p.User.UserName = text("name");
        p.User.NickName = p.User.UserName;
        p.User.Location = ReadXmlText(node, QStringLiteral("province"), true) + ReadXmlText(node, QStringLiteral("city"), true);
        p.User.ProfileImageUrl = text("headurl");
        p.User.Url = QStringLiteral("http://") + Settings.Value(QStringLiteral("RenrenWebHost")) + u'/' + p.User.Id
                     + QStringLiteral("/profile");
        // These zeros replace whatever the caller's record held. ParseXmlExtendedUserProfile later
        // overwrites the friends and statuses counts with values from its own elements.
        p.User.FollowersCount = 0;
        p.User.FriendsCount = 0;
        p.User.StatusesCount = 0;
        break;
    }
    default:
        break;
    }
}

// Fills p by service type. Types 1 to 6, 10 and 15 go through ParseXmlBasicUserProfile and a
// temporary record; types 7, 8, 9 and 12 read straight into p.User. An unlisted type leaves p
// unchanged.
void TPvJMicroBlogCommonApi::ParseXmlExtendedUserProfile(const QDomElement& node, TPvMBMicroBlogExtendedUserProfileRec& p)
{
    const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
    // Missing, malformed or out-of-range text gives 0: "12" gives 12 and "12k" gives 0. A negative
    // number that parses is passed through.
    const auto zeroCount = [&](const char* name) {
        bool ok = false;
        const int v = text(name).toInt(&ok);
        return ok ? v : 0;
    };
    // The appearance and account elements shared by types 1 to 6. It leaves p.User alone, so its
    // place after the copy from basic is not critical.
    const auto profileSet = [&] {
        p.ProfileBackgroundColor = text("profile_background_color");
        p.ProfileTextColor = text("profile_text_color");
        p.ProfileLinkColor = text("profile_link_color");
        p.ProfileSidebarFillColor = text("profile_sidebar_fill_color");
        p.ProfileSidebarBorderColor = text("profile_sidebar_border_color");
        p.ProfileFriendsCount = zeroCount("friends_count");
        p.CreatedAt = ParseReplyDate(text("created_at"));
        p.FavouritesCount = zeroCount("favourites_count");
        p.UtcOffset = text("utc_offset");
        p.TimeZone = text("time_zone");
        p.ProfileBackgroundImageUrl = text("profile_background_image_url");
        p.ProfileBackgroundTile = ParseBoolText(text("profile_background_tile")) ? 1 : 0;
        p.ProfileStatusesCount = zeroCount("statuses_count");
    };
    TPvMBMicroBlogBasicUserProfileRec basic;
    // Seeding the temporary record keeps fields the basic parser skips. For type 2 that parser
    // does not touch FriendsCount, and without this copy the assignment back to p.User would lose
    // the caller's value.
    basic.User = p.User;
    const QDomElement status = XmlChildByName(node, QStringLiteral("status"));
    switch (MicroBlogType) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        ParseXmlBasicUserProfile(node, basic);
        // The basic parser leaves the description undecoded for these types, so types 1, 3 and 4
        // are decoded here, while 2, 5 and 6 keep the text as read.
        if (MicroBlogType != 2 && MicroBlogType != 5 && MicroBlogType != 6)
            basic.User.Description = TPvLibUtils::HTMLDecodeText(basic.User.Description);
        p.User = basic.User;
        profileSet();
        // The status is read again, directly into p.Status, because just the User part of basic is
        // copied back.
        readXmlStatusInfo(status, p.Status);
        break;
    case 7:
        // Differs from the basic case for this type by asking for the follower count too. The
        // nickname is again replaced by the user name.
        readXmlUser(node, p.User, true, Followers);
        p.User.NickName = p.User.UserName;
        p.ProfileFriendsCount = zeroCount("friends_count");
        p.CreatedAt = ParseReplyDate(text("created_at"));
        p.FavouritesCount = zeroCount("favourites_count");
        p.ProfileStatusesCount = zeroCount("statuses_count");
        break;
    case 8: case 9:
        readXmlUser(node, p.User, true, Counts);
        p.CreatedAt = ParseReplyDate(text("created_at"));
        p.FavouritesCount = zeroCount("favourites_count");
        readXmlStatusInfo(status, p.Status);
        break;
    case 10:
        ParseXmlBasicUserProfile(node, basic);
        p.User = basic.User;
        // Must follow the copy from basic, which would otherwise overwrite the introduction with
        // the description carried in the temporary record.
        p.User.Description = text("introduction");
        break;
    case 12:
        readXmlUser(node, p.User, true, Protected | Counts);
        p.CreatedAt = ParseReplyDate(text("created_at"));
        p.FavouritesCount = ParseIntText(text("favourites_count"));
        break;
    case 15:
        ParseXmlBasicUserProfile(node, basic);
        p.User = basic.User;
        // Replaces the zeros set by the basic parser, so these lines must stay after the copy. The
        // element here is status_count, unlike statuses_count for the other types.
        p.User.FriendsCount = zeroCount("friends_count");
        p.User.StatusesCount = zeroCount("status_count");
        p.User.FollowersCount = 0;
        break;
    default:
        break;
    }
}

// Fills both the flat sender and recipient fields and the nested user records. Depending on the
// type, the nested records come from child elements or are built from the flat fields. Types with
// no case, such as 7 and 15, leave m unchanged.
void TPvJMicroBlogCommonApi::ParseXmlDirectMessage(const QDomElement& node, TPvMBMicroBlogDirectMessageInfoRec& m)
{
    const auto text = [&](const char* name) { return ReadXmlText(node, QString::fromLatin1(name)); };
    // Elements with the same names in every handled type except 10. The cases call it first
    // because later steps alter Text or copy the ids it reads.
    const auto common = [&] {
        m.Id = text("id");
        m.SenderId = text("sender_id");
        m.RecipientId = text("recipient_id");
        m.CreatedAt = ParseReplyDate(text("created_at"));
        m.Text = text("text");
    };
    const QDomElement sender = XmlChildByName(node, QStringLiteral("sender"));
    const QDomElement recipient = XmlChildByName(node, QStringLiteral("recipient"));
    switch (MicroBlogType) {
    case 1:
    case 4:
        common();
        if (MicroBlogType == 4)
            m.Text.replace(QStringLiteral("&#160"), QStringLiteral(" "));
        m.SenderUserName = text("sender_screen_name");
        m.RecipientUserName = text("recipient_screen_name");
        // For types 1 and 4 the screen name is the user name, matching sinaPair false below, so
        // the flat nicknames are emptied.
        m.SenderNickName.clear();
        m.RecipientNickName.clear();
        readXmlUser(sender, m.Sender, false, Protected | Counts);
        readXmlUser(recipient, m.Recipient, false, Protected | Counts);
        break;
    // No nested users are read for this type, so both records are built from the flat fields,
    // which must be filled beforehand. The recipient's follower count is set to -1, whereas types
    // 3, 5 and 6 raise a negative one to 0.
    case 2:
        common();
        m.SenderUserName = text("sender_screen_name");
        m.RecipientUserName = text("recipient_screen_name");
        m.Sender.Id = m.SenderId;
        m.Sender.UserName = m.SenderUserName;
        m.Sender.Url = text("sender_profile_url");
        m.Recipient.Id = m.RecipientId;
        m.Recipient.UserName = m.RecipientUserName;
        m.Recipient.Url = text("recipient_profile_url");
        m.Recipient.FollowersCount = -1;
        break;
    // Here the screen name is a nickname, and the user names come from the name element inside the
    // nested sender and recipient.
    case 3: case 5: case 6:
        common();
        m.SenderNickName = text("sender_screen_name");
        m.RecipientNickName = text("recipient_screen_name");
        m.SenderUserName = ReadXmlText(sender, QStringLiteral("name"));
        m.RecipientUserName = ReadXmlText(recipient, QStringLiteral("name"));
        readXmlUser(sender, m.Sender, true, Protected | Followers);
        readXmlUser(recipient, m.Recipient, true, Protected | Followers);
        if (m.Recipient.FollowersCount < 0)
            m.Recipient.FollowersCount = 0;
        break;
    // The flat elements supply nicknames alone, so the flat user names are cleared; the nested
    // records still take theirs from the name element. The mask is 15 for type 12 and 14 for types
    // 8 and 9.
    case 8: case 9: case 12:
        common();
        m.SenderNickName = text("sender_screen_name");
        m.RecipientNickName = text("recipient_screen_name");
        m.SenderUserName.clear();
        m.RecipientUserName.clear();
        readXmlUser(sender, m.Sender, true, MicroBlogType == 12 ? (Protected | Counts) : Counts);
        readXmlUser(recipient, m.Recipient, true, MicroBlogType == 12 ? (Protected | Counts) : Counts);
        break;
    // Everything sits flat on the message element, and account names double as ids. The message
    // time also replaces PageTime, so after a list it holds the time of the last message parsed.
    case 10: {
        const QString web = QStringLiteral("http://") + Settings.Value(QStringLiteral("TencentWebHost")) + u'/';
        m.Id = text("id");
        m.Text = text("text");
        m.SenderId = text("name");
        m.RecipientId = text("toname");
        PageTime = text("timestamp");
        m.CreatedAt = TPvLibUtils::UnixTextToDateTime(PageTime);
        m.SenderUserName = m.SenderId;
        m.SenderNickName = text("nick");
        m.RecipientUserName = m.RecipientId;
        m.RecipientNickName = text("tonick");
        m.Sender.Id = m.Sender.UserName = m.SenderId;
        m.Sender.NickName = m.SenderNickName;
        m.Sender.Location = text("location");
        m.Sender.ProfileImageUrl = text("head") + QStringLiteral("/100");
        m.Sender.Url = web + m.Sender.UserName;
        m.Recipient.Id = m.Recipient.UserName = m.RecipientId;
        m.Recipient.NickName = m.RecipientNickName;
        m.Recipient.ProfileImageUrl = text("tohead") + QStringLiteral("/100");
        m.Recipient.Url = web + m.Recipient.UserName;
        break;
    }
    default:
        break;
    }
}

// Handles three layouts: types 8 and 9 nest the status and the answered comment, type 10 is flat,
// and type 12 describes the status through in_reply_to elements on the comment itself. Other types
// leave c unchanged.
void TPvJMicroBlogCommonApi::ParseXmlComment(const QDomElement& node, TPvMBMicroBlogCommentInfoRec& c)
{
    // Shared by the comment and the comment it answers. With flags false, Truncated and Favorited
    // keep their existing values; type 12 is the one case that passes true.
    const auto readComment = [&](const QDomElement& e, TPvMBMicroBlogBasicCommentRec& out, bool flags) {
        out.CreatedAt = ParseReplyDate(ReadXmlText(e, QStringLiteral("created_at")));
        out.Id = ReadXmlText(e, QStringLiteral("id"));
        out.Text = ReadXmlText(e, QStringLiteral("text"));
        out.Source = ReadXmlText(e, QStringLiteral("source"));
        if (flags) {
            out.Truncated = ParseBoolText(ReadXmlText(e, QStringLiteral("truncated"))) ? 1 : 0;
            out.Favorited = ParseBoolText(ReadXmlText(e, QStringLiteral("favorited"))) ? 1 : 0;
        }
        readXmlUser(XmlChildByName(e, QStringLiteral("user")), out.User, true,
                    MicroBlogType == 12 ? (Protected | Followers) : Followers);
    };
    switch (MicroBlogType) {
    case 8:
    case 9: {
        readComment(node, c.Comment, false);
        const QDomElement status = XmlChildByName(node, QStringLiteral("status"));
        if (!status.isNull()) {
            auto& s = c.Status;
            const auto text = [&](const char* name) { return ReadXmlText(status, QString::fromLatin1(name)); };
            s.CreatedAt = ParseReplyDate(text("created_at"));
            s.Id = text("id");
            s.Text = text("text");
            s.Source = text("source");
            s.Truncated = ParseBoolText(text("truncated")) ? 1 : 0;
            s.InReplyToStatusId = text("in_reply_to_status_id");
            s.InReplyToUserId = text("in_reply_to_user_id");
            s.Favorited = ParseBoolText(text("favorited")) ? 1 : 0;
            s.InReplyToUserName.clear();
            s.InReplyToNickName = text("in_reply_to_screen_name");
            // When no nickname was sent, it is derived from the status text, so Text must already
            // be read.
            if (s.InReplyToNickName.isEmpty())
                s.InReplyToNickName = ExtractReplyName(s.Text);
            readXmlUser(XmlChildByName(status, QStringLiteral("user")), s.User, true, Followers);
        }
        const QDomElement reply = XmlChildByName(node, QStringLiteral("reply_comment"));
        if (!reply.isNull())
            readComment(reply, c.ReplyComment, false);
        break;
    }
    case 10: {
        c.Comment.Id = ReadXmlText(node, QStringLiteral("id"));
        PageTime = ReadXmlText(node, QStringLiteral("time"));
        // The time element is preferred and timestamp is the fallback. PageTime is overwritten
        // either way, and CreatedAt is converted from the final value.
        if (PageTime.isEmpty())
            PageTime = ReadXmlText(node, QStringLiteral("timestamp"));
        c.Comment.CreatedAt = TPvLibUtils::UnixTextToDateTime(PageTime);
        c.Comment.Source = ReadXmlText(node, QStringLiteral("from"));
        c.Comment.Text = ReadXmlText(node, QStringLiteral("text"));
        c.Comment.User.Id = ReadXmlText(node, QStringLiteral("name"));
        c.Comment.User.UserName = c.Comment.User.Id;
        c.Comment.User.NickName = ReadXmlText(node, QStringLiteral("nick"));
        c.Comment.User.Location = ReadXmlText(node, QStringLiteral("location"));
        break;
    }
    case 12:
        readComment(node, c.Comment, true);
        c.Status.Id = ReadXmlText(node, QStringLiteral("in_reply_to_status_id"));
        c.Status.Text = ReadXmlText(node, QStringLiteral("in_reply_to_status_text"));
        c.Status.User.Id = ReadXmlText(node, QStringLiteral("in_reply_to_user_id"));
        c.Status.User.UserName.clear();
        c.Status.User.NickName = ReadXmlText(node, QStringLiteral("in_reply_to_screen_name"));
        break;
    default:
        break;
    }
}

// Type 1 searches from the given node; the other types ignore it and start at the root of
// XmlDocument, so that document must already be loaded with the reply.
void TPvJMicroBlogCommonApi::FindXmlUserNodes(const QDomElement& node, QList<QDomElement>& nodes)
{
    const QDomElement root = XmlDocument.documentElement();
    // Looks directly under the starting element first, then inside the wrapper. The fallback tests
    // the whole output list, so callers must pass an empty one; leftover entries would stop the
    // wrapper from being tried.
    const auto childrenOr = [&](const QDomElement& at, const QString& name, const QString& wrapper) {
        FindXmlNodes(at, name, false, nodes);
        if (nodes.isEmpty())
            FindXmlNodes(XmlChildByName(at, wrapper), name, false, nodes);
    };
    switch (MicroBlogType) {
    case 1: childrenOr(node, QStringLiteral("user"), QStringLiteral("users")); break;
    case 10: childrenOr(root, QStringLiteral("info"), QStringLiteral("data")); break;
    case 12: childrenOr(root, QStringLiteral("user"), QStringLiteral("users")); break;
    case 15:
        // For type 15 the element name depends on the running operation, so Operation must be set
        // before the reply is parsed.
        FindXmlNodes(root, Operation == 11 ? QStringLiteral("friend") : QStringLiteral("user"), false, nodes);
        break;
    default: FindXmlNodes(root, QStringLiteral("user"), false, nodes); break;
    }
}

// Unlike FindXmlUserNodes, the search starts at the given node for every type.
void TPvJMicroBlogCommonApi::FindXmlMessageNodes(const QDomElement& node, QList<QDomElement>& nodes)
{
    FindXmlNodes(node, MicroBlogType == 10 ? QStringLiteral("info") : QStringLiteral("direct_message"), false, nodes);
}

void TPvJMicroBlogCommonApi::FindXmlCommentNodes(const QDomElement& node, QList<QDomElement>& nodes)
{
    FindXmlNodes(node, MicroBlogType == 10 ? QStringLiteral("info") : QStringLiteral("comment"), false, nodes);
}

// Appends a page of users and returns true if the list grew. A page whose first user is already
// listed is rejected whole: with A and B listed, page A, C adds nothing. Later users are not
// compared, so page C, B appends both.
bool TPvJMicroBlogCommonApi::ParseXmlUserList(const QDomElement& node, TPvMBMicroBlogBasicUserProfileArray& list)
{
    QList<QDomElement> nodes;
    FindXmlUserNodes(node, nodes);
    if (nodes.isEmpty())
        return false;
    const qsizetype before = list.size();
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // A fresh record for each element matters, since the parser leaves some fields untouched
        // and a shared record would carry values from one user to the next.
        TPvMBMicroBlogBasicUserProfileRec item;
        ParseXmlBasicUserProfile(nodes[i], item);
        if (i == 0 && UserListContainsId(item.User.Id, list))
            return false;
        list.append(std::move(item));
    }
    return list.size() > before;
}

// Appends messages until one is at or before limit; a limit of 0 turns this off. With limit 100
// and times 120, 110, 100, 90, the first two are added and the function returns false at the
// third. False therefore does not mean nothing was added, and newer messages placed after an old
// one are not reached.
bool TPvJMicroBlogCommonApi::ParseXmlDirectMessageList(const QDomElement& node, TPvMBMicroBlogDirectMessageInfoArray& list,
                                                       pv::TDateTime limit)
{
    QList<QDomElement> nodes;
    const int t = MicroBlogType;
    // For types outside these ranges nodes stays empty and the function returns false, so
    // ParseXmlDirectMessage is not called for a type it has no case for.
    if ((t >= 1 && t <= 6) || (t >= 8 && t <= 10) || t == 12)
        FindXmlMessageNodes(node, nodes);
    if (nodes.isEmpty())
        return false;
    const qsizetype before = list.size();
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        TPvMBMicroBlogDirectMessageInfoRec item;
        ParseXmlDirectMessage(nodes[i], item);
        if (limit != 0 && item.CreatedAt <= limit)
            return false;
        // A first message that is already listed marks a repeated page, and nothing from it is
        // added.
        if (i == 0 && MessageListContainsId(item.Id, list))
            return false;
        list.append(std::move(item));
    }
    return list.size() > before;
}

// Appends comments up to, but not including, the one whose id is stopId. With ids 9, 8, 7 and
// stopId 8, comment 9 is added and the result is false, so a caller must look at the list as well
// as the result. Repeated pages are not detected here.
bool TPvJMicroBlogCommonApi::ParseXmlCommentList(const QString& stopId, const QDomElement& node,
                                                 TPvMBMicroBlogCommentInfoArray& list)
{
    QList<QDomElement> nodes;
    FindXmlCommentNodes(node, nodes);
    if (nodes.isEmpty())
        return false;
    const qsizetype before = list.size();
    for (const auto& element : nodes) {
        TPvMBMicroBlogCommentInfoRec item;
        ParseXmlComment(element, item);
        // The empty check keeps a comment without an id from matching an unset stopId and ending
        // the list early.
        if (!stopId.isEmpty() && item.Comment.Id == stopId)
            return false;
        list.append(std::move(item));
    }
    return list.size() > before;
}

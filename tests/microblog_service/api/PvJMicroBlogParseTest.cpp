// The reply parsers on small fixtures, one table per reply kind.
#include "ApiTestSupport.h"

#include "foundation/PvLibUtils.h"

using pvtest::TCommonApiClient;

namespace {

// Each test builds a client from a numeric service code, passes a reply through load and hands the
// root element to one of the list or item parsers. The ASSERT inside load returns from load alone,
// so after a refused reply the test still runs on, with whatever document the client then holds.
class MicroBlogParse : public pvtest::ApiStoreFixture {
protected:
    // Loads a reply through the check, as the clients do.
    static void load(TCommonApiClient& api, const QByteArray& reply) { ASSERT_TRUE(api.CheckReply(reply)) << reply.constData(); }
    static QDomElement root(TCommonApiClient& api) { return api.xmlDocument().documentElement(); }
};

// The declaration is a QByteArray, not a literal, so that kXml + "..." joins bytes. The Tencent
// fixtures further down leave it out and are accepted as well.
const QByteArray kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The 21-digit id is larger than an unsigned 64-bit integer can hold, so it has to stay text from
// the reply to the record.
TEST_F(MicroBlogParse, TwitterStatusWithEntities)
{
    TCommonApiClient api(1);
    // The text is escaped twice: the XML reader turns &amp;amp; into &amp;, and the parser still
    // has to turn that into &. The hashtag range counts characters with an exclusive end: "hello "
    // fills 0 to 5, and #abc fills 6 to 9, hence start 6 and end 10.
    load(api, kXml + "<status><created_at>Tue Nov 02 08:36:36 +0000 2010</created_at><id>123456789012345678901</id>"
                     "<text>hello #abc @bob http://t.co/x &amp;amp; &lt;b&gt;</text><source>web</source>"
                     "<in_reply_to_screen_name></in_reply_to_screen_name>"
                     "<user><id>7</id><screen_name>al</screen_name><name>Al</name><followers_count>5</followers_count>"
                     "<protected>true</protected></user>"
                     "<entities><hashtags><hashtag start=\"6\" end=\"10\"><text>abc</text></hashtag></hashtags>"
                     "<user_mentions><user_mention><screen_name>bob</screen_name></user_mention></user_mentions>"
                     "<urls><url><url>http://t.co/x</url><display_url>ex.com/1</display_url>"
                     "<expanded_url>http://ex.com/1</expanded_url></url></urls></entities>"
                     "<retweeted_status><id>9</id><text>bob and @bob</text><user><screen_name>z</screen_name></user>"
                     "<entities><user_mention><screen_name>bob</screen_name></user_mention></entities></retweeted_status>"
                     "</status>");
    TPvMBMicroBlogStatusRec s;
    api.ParseXmlStatus(root(api), s);
    EXPECT_EQ(s.Id, QStringLiteral("123456789012345678901"));
    EXPECT_EQ(s.Text, QStringLiteral("hello #abc @bob http://t.co/x & <b>"));
    // The entities drive the links: the t.co address is shown as display_url and points to
    // expanded_url, and the @ stays outside its link. The characters & and < of the plain text are
    // escaped again here, so <b> is shown as text and does not act as a tag.
    EXPECT_EQ(s.HtmlText, QStringLiteral("hello <a href=\"https://twitter.com/#!/search/%23abc\">#abc</a> "
                                         "@<a href=\"http://twitter.com/bob\">bob</a> "
                                         "<a href=\"http://ex.com/1\">ex.com/1</a> &amp; &lt;b&gt;"));
    // Twitter's screen_name fills UserName; for Sina the name element does, as the user list test
    // shows.
    EXPECT_EQ(s.User.UserName, QStringLiteral("al"));
    EXPECT_EQ(s.User.Protected, 1);
    // The fixture has no friends count. A missing count reads as -1, which keeps "not told" apart
    // from a real 0.
    EXPECT_EQ(s.User.FriendsCount, -1);
    EXPECT_EQ(pv::toQDateTime(s.CreatedAt).toString(Qt::ISODate), QStringLiteral("2010-11-02T08:36:36"));
    EXPECT_EQ(s.RetweetedStatus.Id, QStringLiteral("9"));
    // The mention is matched by the bare name, so both occurrences of bob become links and the @
    // before the second one stays in front of its link.
    EXPECT_EQ(s.RetweetedStatus.HtmlText, QStringLiteral("<a href=\"http://twitter.com/bob\">bob</a> and "
                                                         "@<a href=\"http://twitter.com/bob\">bob</a>"));
}

// Reading goes down the list until the stop id. The return value tells whether to go on paging:
// true when the stop id was not met, false when it was.
TEST_F(MicroBlogParse, StatusListsStopAtKnownItems)
{
    // Item 3 carries Sina's notice for a deleted post and is expected to be missing from the
    // results, although its id is valid.
    const QByteArray sina = kXml + "<statuses>"
                                   "<status><id>3</id><text>此微博已被删除。</text></status>"
                                   "<status><id>2</id><text>two</text><user><url>http://1</url></user></status>"
                                   "<status><id>1</id><text>one</text></status></statuses>";
    struct Case {
        const char* stopId;
        QStringList existing;
        bool more;
        QStringList ids;
    };
    // With stop id 1, item 2 is added, item 1 is not, and the result is false. Ids already in the
    // list neither stop the reading nor get filtered: starting from 2, the list ends as 2, 2, 1.
    const Case cases[] = {
        {"", {}, true, {QStringLiteral("2"), QStringLiteral("1")}},
        {"1", {}, false, {QStringLiteral("2")}},
        {"", {QStringLiteral("3")}, true, {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}},
        {"", {QStringLiteral("2")}, true, {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1")}},
    };
    for (const auto& c : cases) {
        TCommonApiClient api(8);
        load(api, sina);
        TPvMBMicroBlogStatusArray list;
        // The records put in beforehand carry nothing but an id, which is enough to show that new
        // items go behind them.
        for (const auto& id : c.existing) {
            list.append(TPvMBMicroBlogStatusRec{});
            list.back().Id = id;
        }
        EXPECT_EQ(api.ParseXmlStatusList(QString::fromLatin1(c.stopId), root(api), list), c.more) << c.stopId;
        QStringList ids;
        for (const auto& s : list)
            ids << s.Id;
        EXPECT_EQ(ids, c.ids) << c.stopId;
    }
    TCommonApiClient api(8);
    load(api, sina);
    TPvMBMicroBlogStatusArray list;
    api.ParseXmlStatusList(QString(), root(api), list);
    EXPECT_EQ(list[0].User.Url, QString());
}

TEST_F(MicroBlogParse, TencentListsRunBackwardsAndKeepTheirPageTime)
{
    TCommonApiClient api(10);
    // The reply gives the newer item first: b is 96 seconds later than a.
    load(api, "<root><ret>0</ret><msg>ok</msg><data>"
              "<info><id>b</id><timestamp>1288658196</timestamp><text>second</text><name>n</name></info>"
              "<info><id>a</id><timestamp>1288658100</timestamp><text>first /微笑</text><name>n</name>"
              "<video><player>http://v.example/p</player></video></info>"
              "</data></root>");
    TPvMBMicroBlogStatusArray list;
    // A limit of 0 means no limit, so both items are taken and paging may go on.
    EXPECT_TRUE(api.ParseXmlStatusListSince(root(api), list, 0));
    ASSERT_EQ(list.size(), 2);
    // The older item ends up first, the reverse of the order in the reply.
    EXPECT_EQ(list[0].Id, QStringLiteral("a"));
    // The player address is added as an ordinary link; the next check makes sure that no embedded
    // player is written.
    EXPECT_TRUE(list[0].HtmlText.contains(QStringLiteral("<a href=\"http://v.example/p\">")));
    EXPECT_FALSE(list[0].HtmlText.contains(QStringLiteral("embed")));
    // The reply has no address for the user; it is built from the service's base address and the
    // name n.
    EXPECT_EQ(list[0].User.Url, QStringLiteral("http://t.qq.com/n"));

    TCommonApiClient since(10);
    // DecodeReplyText returns a string while the check takes bytes, hence the way back through
    // UTF-8.
    load(since, api.DecodeReplyText(QByteArray("<root><ret>0</ret><msg>ok</msg><data>"
                                               "<info><id>b</id><timestamp>1288658196</timestamp></info>"
                                               "<info><id>a</id><timestamp>1288658100</timestamp></info></data></root>"))
                     .toUtf8());
    TPvMBMicroBlogStatusArray limited;
    // Tencent keeps an item of the limit's own time; the others stop there.
    EXPECT_TRUE(since.ParseXmlStatusListSince(root(since), limited, TPvLibUtils::UnixTextToDateTime(QStringLiteral("1288658100"))));
    EXPECT_EQ(limited.size(), 2);
    TCommonApiClient twitter(1);
    load(twitter, kXml + "<statuses><status><id>2</id><created_at>Tue Nov 02 08:36:40 +0000 2010</created_at></status>"
                         "<status><id>1</id><created_at>Tue Nov 02 08:36:36 +0000 2010</created_at></status></statuses>");
    TPvMBMicroBlogStatusArray older;
    // The limit goes through the client's own date parser, so it equals the time of item 1
    // exactly. Item 2, four seconds later, is kept; item 1 ends the reading and is left out, which
    // gives false and a size of 1.
    EXPECT_FALSE(twitter.ParseXmlStatusListSince(root(twitter), older, twitter.ParseReplyDate(QStringLiteral("Tue Nov 02 08:36:36 +0000 2010"))));
    EXPECT_EQ(older.size(), 1);
}

TEST_F(MicroBlogParse, UsersMessagesAndComments)
{
    TCommonApiClient sina(8);
    load(sina, kXml + "<users><user><id>1</id><name>n1</name><screen_name>N1</screen_name>"
                      "<url>http://a.b/%7Ex</url><description>&amp;lt;i&amp;gt;</description></user>"
                      "<user><id>2</id><name>n2</name></user></users>");
    TPvMBMicroBlogBasicUserProfileArray users;
    // True means that no user of the page was known yet. User lists differ from status lists here:
    // an id already in the array ends the paging, so the second call with the same page returns
    // false.
    EXPECT_TRUE(sina.ParseXmlUserList(root(sina), users));
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].User.UserName, QStringLiteral("n1"));
    EXPECT_EQ(users[0].User.NickName, QStringLiteral("N1"));
    // The percent escape %7E is decoded to ~ in the stored address.
    EXPECT_EQ(users[0].User.Url, QStringLiteral("http://a.b/~x"));
    EXPECT_FALSE(sina.ParseXmlUserList(root(sina), users)); // the first is known already

    TCommonApiClient jiwai(2);
    // Sender and recipient come as flat fields of the message, not as nested user elements. The
    // parser builds both users from them, so a count that has no such field stays at -1.
    load(jiwai, kXml + "<direct_messages><direct_message><id>5</id><sender_id>1</sender_id><recipient_id>2</recipient_id>"
                       "<sender_screen_name>s</sender_screen_name><text> hi </text></direct_message></direct_messages>");
    TPvMBMicroBlogDirectMessageInfoArray messages;
    EXPECT_TRUE(jiwai.ParseXmlDirectMessageList(root(jiwai), messages, 0));
    ASSERT_EQ(messages.size(), 1);
    // The blanks around the text are trimmed.
    EXPECT_EQ(messages[0].Text, QStringLiteral("hi"));
    EXPECT_EQ(messages[0].Sender.UserName, QStringLiteral("s"));
    EXPECT_EQ(messages[0].Recipient.FollowersCount, -1);

    TCommonApiClient sinaComments(8);
    load(sinaComments, kXml + "<comments><comment><id>c1</id><text>x</text><reply_comment><id>r</id></reply_comment></comment>"
                              "<comment><id>c2</id><text>y</text></comment></comments>");
    TPvMBMicroBlogCommentInfoArray comments;
    EXPECT_TRUE(sinaComments.ParseXmlCommentList(QString(), root(sinaComments), comments));
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(comments[0].ReplyComment.Id, QStringLiteral("r"));
    // The second comment answers nothing, so its ReplyComment keeps an empty id; nothing of the
    // first comment's reply is carried over.
    EXPECT_EQ(comments[1].ReplyComment.Id, QString());
    // The array still holds two comments. The second reading adds c1 again, then meets the stop id
    // c2 and returns false, which makes three.
    EXPECT_FALSE(sinaComments.ParseXmlCommentList(QStringLiteral("c2"), root(sinaComments), comments));
    EXPECT_EQ(comments.size(), 3);
}

TEST_F(MicroBlogParse, JsonStatuses)
{
    TCommonApiClient netease(11);
    // The first id is an unquoted number beyond 64 bits, so it must be taken digit for digit and
    // not through an integer or a double. The second item has an empty id and gets its content
    // from the status nested in it.
    load(netease, R"([{"id": 98765432109876543210, "text": "look http://126.fm/abc more [崩溃]", "flag": "Retweet",
                       "cursor_id": "a:b:c", "in_reply_to_status_id": "77", "in_reply_to_status_text": "orig",
                       "in_reply_to_screen_name": "o", "user": {"id": 3, "screen_name": "u3", "name": "U3"}},
                      {"id": "", "retweeted_status": {"id": "r1", "text": "inner"}}])");
    TPvMBMicroBlogStatusArray list;
    EXPECT_TRUE(netease.ParseJsonStatusList(QString(), netease.json().GetRoot(), list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Id, QStringLiteral("98765432109876543210"));
    // The picture address is cut out of the text, which leaves the blanks on both sides of it, and
    // is stored as OriginalPic.
    EXPECT_EQ(list[0].Text, QStringLiteral("look  more [崩溃]"));
    EXPECT_EQ(list[0].OriginalPic, QStringLiteral("http://126.fm/abc"));
    EXPECT_TRUE(list[0].HtmlText.contains(QStringLiteral("<br /><img src=\"http://126.fm/abc\" />")));
    EXPECT_TRUE(list[0].HtmlText.contains(QStringLiteral("bengkui.gif")));
    // For an item flagged Retweet, the in_reply_to fields describe the retweeted status. They move
    // into RetweetedStatus, and InReplyToStatusId stays empty so that the item is not also taken
    // for a reply.
    EXPECT_EQ(list[0].RetweetedStatus.Id, QStringLiteral("77"));
    EXPECT_EQ(list[0].RetweetedStatus.User.Url, QStringLiteral("http://t.163.com/o"));
    EXPECT_EQ(list[0].InReplyToStatusId, QString());
    EXPECT_EQ(list[0].User.Url, QStringLiteral("http://t.163.com/u3"));
    // With its own id empty, the item takes over both id and text of the inner status.
    EXPECT_EQ(list[1].Id, QStringLiteral("r1"));
    EXPECT_EQ(list[1].Text, QStringLiteral("inner"));

    TCommonApiClient plurk(13);
    // Owners are listed apart from the plurks, keyed by id: owner_id 5 finds its entry, owner_id 6
    // has none.
    load(plurk, R"({"plurks": [{"plurk_id": 10, "id": 11, "content": "a \u003cscript\u003e", "owner_id": 5},
                               {"plurk_id": 12, "content": "b", "owner_id": 6}],
                    "plurk_users": {"5": {"id": 5, "nick_name": "five", "has_profile_image": "0", "avatar": "3"}}})");
    TPvMBMicroBlogStatusArray plurks;
    EXPECT_TRUE(plurk.ParseJsonStatusList(QString(), plurk.json().GetRoot(), plurks));
    ASSERT_EQ(plurks.size(), 2);
    EXPECT_EQ(plurks[0].Id, QStringLiteral("11"));
    // The plurk_id serves as the id replied to, while id names the item itself.
    EXPECT_EQ(plurks[0].InReplyToStatusId, QStringLiteral("10"));
    EXPECT_EQ(plurks[0].HtmlText, QStringLiteral("a &lt;script&gt;"));
    EXPECT_EQ(plurks[0].User.UserName, QStringLiteral("five"));
    // The flag has_profile_image decides: at "0" the default picture is used even though an avatar
    // number is given.
    EXPECT_EQ(plurks[0].User.ProfileImageUrl, QStringLiteral("http://www.plurk.com/static/default_medium.gif"));
    EXPECT_EQ(plurks[1].User.Id, QString());
    // An owner without an entry leaves the user empty, and the address is then just the base
    // without a name.
    EXPECT_EQ(plurks[1].User.Url, QStringLiteral("http://www.plurk.com/"));
}

TEST_F(MicroBlogParse, JsonListsThatAreNoLists)
{
    TCommonApiClient sohu(12);
    // An object without an error passes the reply check, so the list parsers themselves have to
    // cope with a root that is no array. They return false, which also ends paging, and add
    // nothing.
    load(sohu, R"({"id": 1})");
    TPvMBMicroBlogStatusArray list;
    EXPECT_FALSE(sohu.ParseJsonStatusList(QString(), sohu.json().GetRoot(), list));
    TPvMBMicroBlogBasicUserProfileArray users;
    EXPECT_FALSE(sohu.ParseJsonUserList(sohu.json().GetRoot(), users));
    EXPECT_TRUE(list.isEmpty());
}

} // namespace

// The listing rules: addresses per service and column, counts capped, names and ids encoded.
#include "../api/ApiTestSupport.h"

#include "microblog_service/runtime/PvMicroBlogRequestRules.h"

#include <functional>

namespace {

using namespace PvMicroBlogEndpoint;
using namespace PvMicroBlogRules;

class RequestRules : public pvtest::ApiStoreFixture {
protected:
    void SetUp() override
    {
        // The base part runs first because the folder written to below is inherited from it.
        pvtest::ApiStoreFixture::SetUp();
        // Registry.ini holds one bracketed section named after keyPath(), followed by name=value
        // lines. Keys appended later stay in that section as long as no second header is added.
        QByteArray ini = "[HKEY_CURRENT_USER\\" + TPvMicroBlogApiSettings::keyPath().toUtf8() + "]\n";
        for (const char* name : {"TwitterApiHost", "JiwaiApiHost", "FanfouApiHost", "ZuosaApiHost", "DiguApiHost", "Follow5ApiHost",
                                 "SinaApiHost", "TencentOpenHost", "NetEaseApiHost", "SohuApiHost", "PlurkHost", "RenrenApiHost"})
            ini += QByteArray(name) + "=http://h\n";
        // The two values differ so that an address shows which key was taken: K8 appears as
        // source= for services 8 and 9, K7 as api_key= for service 7.
        ini += "ConsumerKey8=K8\nFollow5ApiKey=K7\n";
        // A fatal failure in SetUp makes googletest skip the test body, so a store that could not
        // be written is reported once and not as a long list of wrong addresses.
        ASSERT_TRUE(pvtest::writeFile(m_folder.file(QStringLiteral("Registry.ini")), ini));
    }
};

using Rule = TPvMBListAddressRec (*)(const TPvMicroBlogApiSettings&, const TPvMBListRequestInput&);

// One row of the listing table: the rule to call, the inputs that vary, and the two results to
// compare. Inputs that stay the same for the whole table are set in the loop.
struct Case {
    // The seven listing rules used below share this signature, which is what lets a single loop
    // drive them through a plain function pointer.
    Rule rule;
    int service;
    int column;
    const char* since;
    // The count as the caller asks for it, before any cap. For service 1's timelines 199 stays
    // 199, while 0 and 300 both come out as 200.
    int count;
    const char* url;
    // Expected SinceIdInRequest. It does not tell whether a since id was given: service 13 expects
    // true with none, and service 2 expects false with 7. No row that has since_id= in its address
    // expects true.
    bool sinceInRequest;
};

TEST_F(RequestRules, ListingAddressesByServiceAndColumn)
{
    // The cap depends on service and column: service 10 keeps 69 but turns 100 into 70, and
    // service 12 turns the same 25 into 20 for Friends and leaves it at 25 for Followers. Markers
    // such as %d and %s must come out unfilled, since paging values are put in later. Where a
    // service has no such listing the expected address is empty, as for service 14's timeline or
    // service 8's direct messages.
    const Case cases[] = {
        // Timelines
        {StatusListAddress, 1, FriendsTimeline, "", 0, "http://h/1/statuses/home_timeline.xml?include_entities=true&count=200&page=%d", false},
        {StatusListAddress, 1, UserTimeline, "55", 199, "http://h/1/statuses/user_timeline.xml?include_entities=true&count=199&since_id=55&page=%d", false},
        {StatusListAddress, 1, SpecUserTimeline, "", 300, "http://h/1/statuses/user_timeline.xml?screen_name=bob&include_entities=true&count=200&page=%d", false},
        {StatusListAddress, 2, Mentions, "7", 5, "http://h/statuses/replies.xml?since_id=7&page=%d", false},
        {StatusListAddress, 2, SpecUserTimeline, "", 5, "http://h/statuses/user_timeline/bob.xml?page=%d", false},
        {StatusListAddress, 3, SpecUserTimeline, "", 19, "http://h/statuses/user_timeline.xml?id=u%2F1&count=19&page=%d", false},
        {StatusListAddress, 12, FriendsTimeline, "9", -1, "http://h/statuses/friends_timeline.json?count=20&since_id=9&page=%d", false},
        {StatusListAddress, 4, UserTimeline, "9", 10, "http://h/statuses/user_timeline.xml", true},
        {StatusListAddress, 5, UserTimeline, "", 10, "http://h/statuses/user_timeline.xml?userIdOrName=me1&page=%d", false},
        {StatusListAddress, 6, SpecUserTimeline, "3", 10, "http://h/statuses/user_timeline.xml?userIdOrName=u%2F1&since_id=3&page=%d", false},
        {StatusListAddress, 7, FriendsTimeline, "3", 10, "http://h/api/statuses/friends_timeline.xml?api_key=K7&count=20&page=%d", true},
        {StatusListAddress, 8, FriendsTimeline, "", 200, "http://h/statuses/friends_timeline.xml?source=K8&count=200&page=%d", false},
        {StatusListAddress, 9, SpecUserTimeline, "", 0, "http://h/statuses/user_timeline.xml?source=K8&user_id=u%2F1&count=200&page=%d", false},
        {StatusListAddress, 10, FriendsTimeline, "1", 69, "http://h/api/statuses/home_timeline?format=xml&pageflag=%d&reqnum=69&pagetime=%s&type=0x1&contenttype=0", true},
        {StatusListAddress, 10, UserTimeline, "", 100, "http://h/api/statuses/broadcast_timeline?format=xml&pageflag=%d&reqnum=70&pagetime=%s&lastid=%s&type=0x1&contenttype=0", true},
        {StatusListAddress, 11, UserTimeline, "8", 0, "http://h/statuses/user_timeline.json?user_id=me1&count=200&max_id=8%3A1700000000000", true},
        {StatusListAddress, 11, FriendsTimeline, "", 30, "http://h/statuses/home_timeline.json?count=30", true},
        {StatusListAddress, 13, UserTimeline, "", 5, "http://h/APP/Timeline/getPlurks?filter=only_user&limit=5", true},
        {StatusListAddress, 13, FriendsTimeline, "", 0, "http://h/APP/Timeline/getPlurks", true},
        {StatusListAddress, 15, UserTimeline, "", 0, "http://h/restserver.do", false},
        {StatusListAddress, 14, UserTimeline, "", 0, "", false},
        // Public timeline: Twitter always asks 200
        {PublicTimelineAddress, 1, PublicTimeline, "", 5, "http://h/1/statuses/public_timeline.xml?include_entities=true&count=200", false},
        {PublicTimelineAddress, 5, PublicTimeline, "4", 0, "http://h/statuses/public_timeline.xml?since_id=4", false},
        {PublicTimelineAddress, 11, PublicTimeline, "4", 0, "http://h/statuses/public_timeline.json", true},
        {PublicTimelineAddress, 13, PublicTimeline, "", 0, "", false},
        // Favourites
        {FavoritesAddress, 11, Favorites, "", 0, "http://h/favorites/Me%20One.json?count=200", false},
        {FavoritesAddress, 10, Favorites, "", 0, "http://h/api/fav/list_t?format=xml&pageflag=%d&reqnum=70&pagetime=%s&lastid=%s", true},
        {FavoritesAddress, 12, Favorites, "2", 0, "http://h/favourites.json?since_id=2&page=%d", false},
        // Direct messages
        {DirectMessagesAddress, 8, DirectMessagesReceived, "", 0, "", false},
        {DirectMessagesAddress, 1, DirectMessagesSent, "6", 20, "http://h/1/direct_messages/sent.xml?count=20&since_id=6&page=%d", false},
        {DirectMessagesAddress, 11, DirectMessagesReceived, "", 0, "http://h/direct_messages.json?count=200", false},
        {DirectMessagesAddress, 13, DirectMessagesReceived, "", 3, "http://h/APP/Timeline/getPlurks?filter=only_private&limit=3", true},
        // Comments
        {CommentsAddress, 8, CommentsTimeline, "", 0, "http://h/statuses/comments_timeline.xml?source=K8&count=200&page=%d", false},
        {CommentsAddress, 10, CommentsTimeline, "", 0, "http://h/api/t/re_list?format=xml&flag=1&rootid=s%261&pageflag=%d&reqnum=100&pagetime=%s&twitterid=%s", true},
        // Retweets
        {RetweetListAddress, 1, RetweetedToUser, "", 0, "http://h/1/statuses/retweeted_to_user.xml?id=u%2F1&include_entities=true&count=100&page=%d", true},
        {RetweetListAddress, 1, RetweetsOfMe, "", 99, "http://h/1/statuses/retweets_of_me.xml?include_entities=true&count=99&page=%d", true},
        {RetweetListAddress, 8, RetweetedByUser, "", 0, "http://h/statuses/repost_by_me.xml", true},
        // Friends and followers
        {UserListAddress, 1, Friends, "", 0, "http://h/1/statuses/friends.xml?screen_name=bob&cursor=%s", false},
        {UserListAddress, 10, Followers, "", 0, "http://h/api/friends/fanslist?format=xml&reqnum=30&startindex=%d&mode=1&install=0", false},
        {UserListAddress, 12, Friends, "", 25, "http://h/statuses/friends/u%2F1.json?count=20&cursor=%s", false},
        {UserListAddress, 12, Followers, "", 25, "http://h/statuses/followers/u%2F1.json?count=25&cursor=%s", false},
        {UserListAddress, 13, Friends, "", 0, "http://h/APP/FriendsFans/getFriendsByOffset?user_id=u%2F1&limit=30&offset=%d", false},
    };
    TPvMicroBlogApiSettings settings;
    for (const auto& c : cases) {
        // The address identifies the failing row in the output, so rows that expect an empty
        // address are told apart by their position only.
        SCOPED_TRACE(c.url);
        // A fresh input for each row keeps a field set for one service from leaking into the next.
        TPvMBListRequestInput in;
        in.Service = c.service;
        in.Column = c.column;
        in.SinceId = QString::fromLatin1(c.since);
        in.Count = c.count;
        // The three identifiers differ so the address reveals which one a rule chose: service 2
        // puts bob in the path, service 3 sends u/1 as id=. The slash also proves encoding, as it
        // must appear as u%2F1.
        in.Target = {QStringLiteral("u/1"), QStringLiteral("bob"), QStringLiteral("Bob B")};
        // The signed-in account also has three distinct values. Service 5 takes me1 for the
        // account's own timeline, while service 11's favourites use the last one, with its space
        // encoded as Me%20One.
        in.Account = {QStringLiteral("me1"), QStringLiteral("me"), QStringLiteral("Me One")};
        // The ampersand would start a new query pair if it were copied raw; the comments row for
        // service 10 expects rootid=s%261.
        in.StatusId = QStringLiteral("s&1");
        // A fixed clock keeps the result repeatable. Service 11 joins it to the since id, so 8
        // becomes max_id=8%3A1700000000000, where %3A is the encoded colon.
        in.NowMs = 1700000000000;
        const TPvMBListAddressRec r = c.rule(settings, in);
        EXPECT_EQ(r.Url.toStdString(), c.url);
        EXPECT_EQ(r.SinceIdInRequest, c.sinceInRequest);
    }
}

// An address is a template that gets its paging values filled in after the user's text is already
// inside it. A percent sign in a name must therefore be encoded as %25, or the later fill could
// take the name's own %d for a marker.
TEST_F(RequestRules, NamesNeverBecomeMarkersOrQueryPairs)
{
    TPvMicroBlogApiSettings settings;
    TPvMBListRequestInput in;
    in.Service = 8;
    in.Column = Followers;
    // Without a user id, service 8 falls back to the screen name. This one combines non-ASCII
    // letters, a marker and a query pair, so UTF-8 encoding and the escaping of %, & and = are
    // checked together.
    in.Target = {QString(), QStringLiteral("x"), QStringLiteral("中文%d&x=1")};
    const QString url = UserListAddress(settings, in).Url;
    // The one raw %s left is the cursor marker at the end; the name's %d has become %25d.
    EXPECT_EQ(url.toStdString(), "http://h/statuses/followers.xml?source=K8&screen_name=%E4%B8%AD%E6%96%87%25d%26x%3D1&cursor=%s");
    // The client's cursor fill touches only its own marker.
    EXPECT_EQ(TPvJMicroBlogCommonApi::FillMarkers(url, {QStringLiteral("-1")}).toStdString(),
              "http://h/statuses/followers.xml?source=K8&screen_name=%E4%B8%AD%E6%96%87%25d%26x%3D1&cursor=-1");
    // A "/" in a path segment is encoded too.
    in.Service = 12;
    // The same input now has a user id, which service 12 places in the path. The raw slash would
    // add a path level, and the raw %s would stand before the real cursor marker and could take
    // its value.
    in.Target.UserId = QStringLiteral("a/b%s");
    EXPECT_EQ(UserListAddress(settings, in).Url.toStdString(), "http://h/statuses/followers/a%2Fb%25s.json?count=30&cursor=%s");
}

// Some services want the identifier inside the address, others want it beside the address as a
// separate value. These rows pin down which form each call uses, and that the separate value is
// returned unencoded.
TEST_F(RequestRules, SingleItemsAndUsers)
{
    TPvMicroBlogApiSettings settings;
    // The space in the second field exposes two encodings that must not be mixed up: the user
    // lookup for service 2 writes bob+b, while the friendship check for service 10 writes bob%20b.
    const TPvJMBMUserNameInfoRec bob{QStringLiteral("u/1"), QStringLiteral("bob b"), QStringLiteral("Bob&B")};
    // Having a name but no id forces the fallbacks: service 1 switches from user_id= to
    // screen_name=, and unfollowing on service 8 returns al as the value.
    const TPvJMBMUserNameInfoRec nameOnly{QString(), QStringLiteral("al"), QString()};
    const TPvJMBMUserNameInfoRec me{QStringLiteral("me1"), QStringLiteral("me"), QStringLiteral("Me")};
    // Hides the table row type of the same name inside this test.
    struct Case {
        const char* name;
        // The rules called here take different parameters, so each row wraps its call in a lambda.
        // The lambdas capture the locals by reference, which holds because they run before the
        // test returns.
        std::function<TPvMBItemAddressRec()> run;
        const char* url;
        const char* value;
        // Filled in one row only: the friendship check on service 15 returns both users, me1 and
        // u/1, next to an address that names neither.
        const char* value2;
    };
    // A slash and a marker in one id. In service 1's path it must read 9%2F%25d, but as a separate
    // value for services 10 and 15 it stays 9/%d.
    const QString id = QStringLiteral("9/%d");
    // The two forms do not always exclude each other: creating a favourite on service 3 has the 5
    // in the path and returns it as the value too. For blocks the services differ, with u&1
    // returned raw for 11 and encoded into the query for 3.
    const Case cases[] = {
        {"show status", [&] { return ItemAddress(settings, 1, ShowStatus, id); }, "http://h/1/statuses/show/9%2F%25d.xml", "", ""},
        {"Renren show status", [&] { return ItemAddress(settings, 15, ShowStatus, id); }, "http://h/restserver.do", "9/%d", ""},
        {"Tencent delete", [&] { return ItemAddress(settings, 10, DestroyStatus, id); }, "http://h/api/t/del", "9/%d", ""},
        {"Zuosa delete, one slash", [&] { return ItemAddress(settings, 4, DestroyStatus, QStringLiteral("7")); },
         "http://h/statuses/destroy.xml?id=7", "", ""},
        {"Sina comment delete", [&] { return ItemAddress(settings, 8, DestroyComment, QStringLiteral("c1")); },
         "http://h/statuses/comment_destroy/c1.xml?source=K8", "", ""},
        {"favourite", [&] { return ItemAddress(settings, 3, FavoritesCreate, QStringLiteral("5")); }, "http://h/favorites/create/5.xml", "5", ""},
        {"Plurk unfavourite", [&] { return ItemAddress(settings, 13, FavoritesDestroy, QStringLiteral("5")); },
         "http://h/APP/Timeline/unfavoritePlurks", "5", ""},
        {"NetEase block", [&] { return ItemAddress(settings, 11, BlocksCreate, QStringLiteral("u&1")); }, "http://h/blocks/create.json", "u&1", ""},
        {"Fanfou block", [&] { return ItemAddress(settings, 3, BlocksCreate, QStringLiteral("u&1")); }, "http://h/blocks/create.xml?id=u%261", "", ""},
        {"Twitter user by id", [&] { return ShowUserAddress(settings, 1, bob, me); }, "http://h/1/users/show.xml?include_entities=true&user_id=u%2F1", "", ""},
        {"Twitter user by name", [&] { return ShowUserAddress(settings, 1, nameOnly, me); }, "http://h/1/users/show.xml?include_entities=true&screen_name=al", "", ""},
        {"Jiwai user", [&] { return ShowUserAddress(settings, 2, bob, me); }, "http://h/users/show/bob+b.xml", "", ""},
        {"Sina user by screen name", [&] { return ShowUserAddress(settings, 9, {QString(), QStringLiteral("x"), QStringLiteral("中 B")}, me); },
         "http://h/users/show.xml?source=K8&screen_name=%E4%B8%AD+B", "", ""},
        {"Renren user, the account's own", [&] { return ShowUserAddress(settings, 15, nameOnly, me); }, "http://h/restserver.do", "me1", ""},
        {"unfollow on Sina", [&] { return FriendShipDestroyAddress(settings, 8, nameOnly); }, "http://h/friendships/destroy.xml?source=K8", "al", ""},
        {"unfollow on Sohu", [&] { return FriendShipDestroyAddress(settings, 12, bob); }, "http://h/friendships/destroy/u%2F1.json", "", ""},
        {"friendship on Sina", [&] { return FriendShipExistsAddress(settings, 9, me, bob); },
         "http://h/friendships/exists.xml?user_a=me1&user_b=u%2F1&source=K8", "", ""},
        {"friendship on Tencent: the second user only", [&] { return FriendShipExistsAddress(settings, 10, me, bob); },
         "http://h/api/friends/check?format=xml&names=bob%20b&flag=0", "", ""},
        {"friendship on NetEase", [&] { return FriendShipExistsAddress(settings, 11, me, bob); },
         "http://h/friendships/show.json?source_id=me1&target_id=u%2F1", "", ""},
        {"friendship on Renren", [&] { return FriendShipExistsAddress(settings, 15, me, bob); }, "http://h/restserver.do", "me1", "u/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPvMBItemAddressRec r = c.run();
        EXPECT_EQ(r.Url.toStdString(), c.url);
        EXPECT_EQ(r.Value.toStdString(), c.value);
        EXPECT_EQ(r.Value2.toStdString(), c.value2);
    }
}

// A caller can count kind upwards to try one identifier after another. Identifiers that are
// missing or that a service does not use must give an empty address, so that the same one is not
// tried twice.
TEST_F(RequestRules, FollowingTriesEachIdentifierKindOnce)
{
    TPvMicroBlogApiSettings settings;
    const TPvJMBMUserNameInfoRec bob{QStringLiteral("u1"), QStringLiteral("bob"), QStringLiteral("Bob B")};
    const TPvJMBMUserNameInfoRec nameOnly{QString(), QStringLiteral("al"), QString()};
    struct Case {
        int service;
        TPvJMBMUserNameInfoRec target;
        QStringList urls;   // kinds 1, 2, 3, 4 ("" = no address)
        QStringList values; // the target field of each kind
    };
    // The order belongs to the service: 1 tries id, screen name, then name in its path, while 10
    // keeps one address and changes the value from name to id to screen name. A target with just a
    // name gets it at kind 1 and nothing afterwards.
    const Case cases[] = {
        {1, bob, {"http://h/1/friendships/create/u1.xml", "http://h/1/friendships/create/Bob%20B.xml", "http://h/1/friendships/create/bob.xml", ""},
         {"bob", "bob", "bob", ""}},
        {1, nameOnly, {"http://h/1/friendships/create/al.xml", "", "", ""}, {"al", "", "", ""}},
        {2, bob, {"http://h/friendships/create/bob.xml", "", "", ""}, {"bob", "", "", ""}},
        {3, bob, {"http://h/friendships/create.xml?id=u1", "http://h/friendships/create.xml?id=bob", "", ""}, {"bob", "bob", "", ""}},
        {7, nameOnly, {"http://h/api/follow/create.xml?api_key=K7&id=al", "", "", ""}, {"al", "", "", ""}},
        {8, bob, {"http://h/friendships/create.xml?source=K8", "http://h/friendships/create.xml?source=K8",
                  "http://h/friendships/create.xml?source=K8", ""}, {"u1", "Bob B", "bob", ""}},
        {10, bob, {"http://h/api/friends/add", "http://h/api/friends/add", "http://h/api/friends/add", ""}, {"bob", "u1", "Bob B", ""}},
        {13, nameOnly, {"http://h/APP/FriendsFans/setFollowing", "", "", ""}, {"al", "", "", ""}},
        {12, {}, {"", "", "", ""}, {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        QStringList urls, values;
        // No row has an address for kind 4; asking for it proves that the sequence ends.
        for (int kind = 1; kind <= 4; ++kind) {
            const TPvMBItemAddressRec r = FriendShipCreateAddress(settings, c.service, c.target, kind);
            urls << r.Url;
            values << r.Value;
        }
        // Joining keeps the empty entries as bare separators, so an address returned for the wrong
        // kind still shows as a difference.
        EXPECT_EQ(urls.join(u' ').toStdString(), c.urls.join(u' ').toStdString());
        // A bar separates the values because a screen name such as Bob B contains a space itself.
        EXPECT_EQ(values.join(u'|').toStdString(), c.values.join(u'|').toStdString());
    }
}

// Covers the small choices made when posting: which source text, recipient, column and reply
// wording a service gets.
TEST_F(RequestRules, WritesNameTheirTargetsAsEachServiceWants)
{
    EXPECT_EQ(SourcePart(8, QStringLiteral("source=K8&"), QString()), QStringLiteral("source=K8&"));
    // For service 5 the given key replaces the prepared text and is encoded, with a closing & so
    // that more pairs can follow. Service 8 returns nothing once a key is given.
    EXPECT_EQ(SourcePart(5, QStringLiteral("source=x&"), QStringLiteral("my key&")), QStringLiteral("source=my%20key%26&"));
    EXPECT_EQ(SourcePart(8, QStringLiteral("source=x&"), QStringLiteral("k")), QString());

    const TPvJMBMUserNameInfoRec to{QStringLiteral("id1"), QStringLiteral("name1"), QStringLiteral("Screen 1")};
    // Services 3, 5, 6, 8, 9, 12 and 13 address a message by id; 1, 2, 4 and 10 by name; 11 by
    // screen name, unencoded. Services 7, 14 and 15 yield no recipient.
    const QMap<int, QString> recipients{{1, "name1"}, {2, "name1"}, {3, "id1"}, {4, "name1"}, {5, "id1"}, {6, "id1"}, {7, ""},
                                        {8, "id1"}, {9, "id1"}, {10, "name1"}, {11, "Screen 1"}, {12, "id1"}, {13, "id1"},
                                        {14, ""}, {15, ""}};
    for (auto it = recipients.begin(); it != recipients.end(); ++it)
        EXPECT_EQ(Recipient(it.key(), to), it.value()) << it.key();

    // For services 8 and 12 an empty second argument turns the reply into a plain status update;
    // services 1 and 13 stay with ReplyStatus either way it is tested here.
    EXPECT_EQ(ReplyColumn(8, QString()), UpdateStatus);
    EXPECT_EQ(ReplyColumn(12, QString()), UpdateStatus);
    EXPECT_EQ(ReplyColumn(8, QStringLiteral("5")), ReplyStatus);
    EXPECT_EQ(ReplyColumn(1, QString()), ReplyStatus);
    EXPECT_EQ(ReplyColumn(13, QString()), ReplyStatus);

    // Service 12 carries the addressee in the text itself, so the name is put in front. Without a
    // name the prefix is left out entirely, and service 8 gets the text unchanged.
    EXPECT_EQ(ReplyText(12, QStringLiteral("c1"), QStringLiteral("小明"), QStringLiteral("好")), QStringLiteral("回复@小明：好"));
    EXPECT_EQ(ReplyText(12, QStringLiteral("c1"), QString(), QStringLiteral("好")), QStringLiteral("好"));
    EXPECT_EQ(ReplyText(8, QStringLiteral("c1"), QStringLiteral("小明"), QStringLiteral("好")), QStringLiteral("好"));

    TPvMicroBlogApiSettings settings;
    // Service 12 takes the id in the path and needs the slash encoded; service 8's address does
    // not contain the id, and service 7 has no address for it.
    EXPECT_EQ(RetweetAddress(settings, 12, QStringLiteral("7/8")).toStdString(), "http://h/statuses/transmit/7%2F8.json");
    EXPECT_EQ(RetweetAddress(settings, 8, QStringLiteral("7")).toStdString(), "http://h/statuses/repost.xml");
    EXPECT_TRUE(RetweetAddress(settings, 7, QStringLiteral("7")).isEmpty());
}

// Cap needs no settings, so this is a plain test without the fixture.
TEST(RequestRuleCaps, CountsAtOrBelowZeroOrAtTheCapBecomeTheCap)
{
    // The limits that appear in the listing table above.
    const int caps[] = {20, 30, 70, 100, 200};
    for (int cap : caps) {
        // Zero and negative counts mean as many as the service allows, not an empty page.
        EXPECT_EQ(Cap(0, cap), cap);
        EXPECT_EQ(Cap(-5, cap), cap);
        EXPECT_EQ(Cap(cap, cap), cap);
        EXPECT_EQ(Cap(cap + 1, cap), cap);
        // Just below the limit the request is kept, for example 19 under a cap of 20, which
        // catches an off-by-one in the comparison.
        EXPECT_EQ(Cap(cap - 1, cap), cap - 1);
        EXPECT_EQ(Cap(1, cap), 1);
    }
}

} // namespace

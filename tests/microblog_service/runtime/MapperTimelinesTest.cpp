// Timelines through the mapper: each listing asks the table's cell with its paging query on every
// kind of service, converts the statuses, names the newest one, merges the second listings of
// Twitter and Jiwai, and keeps a failure visible with the items read before it.
#include "MapperFixture.h"

#include <QThread>
#include <thread>

using namespace pvtest::mapper;

namespace {

// Three dates a day apart, oldest first. A test hands them to its items to decide which one is
// newest, whatever the items' ids or their place in the reply.
const QString kTwitterDate1 = QStringLiteral("Wed Aug 27 13:08:45 +0000 2008");
const QString kTwitterDate2 = QStringLiteral("Thu Aug 28 13:08:45 +0000 2008");
const QString kTwitterDate3 = QStringLiteral("Fri Aug 29 13:08:45 +0000 2008");

using ListCall = std::function<TPvLkMBMStatusListResultRec(IPvLkMicroBlogMapper&, const TPvLkMBMListRequestRec&)>;

// Wraps any listing method in one callable type, so that cases with different request and result
// records fit in one table. Req has to derive from TPvLkMBMListRequestRec and Res from
// TPvLkMBMStatusListResultRec, or the casts below do not compile.
template <class Req, class Res>
ListCall listCall(void (IPvLkMicroBlogMapper::*op)(const Req&, Res&), const TPvJMBMUserNameInfoRec& target = {})
{
    return [op, target](IPvLkMicroBlogMapper& m, const TPvLkMBMListRequestRec& base) {
        Req request;
        // Assigning through the base reference copies the common list fields and leaves the fields
        // that Req adds at their defaults.
        static_cast<TPvLkMBMListRequestRec&>(request) = base;
        // The condition is settled at compile time for each Req. A request without a Target still
        // compiles, and a target passed for it is dropped without a word.
        if constexpr (requires { request.Target; })
            request.Target = target;
        // Only the base part of this result is returned, so a case can check the statuses and the
        // newest id but nothing that Res adds to them.
        Res result;
        (m.*op)(request, result);
        return static_cast<TPvLkMBMStatusListResultRec>(result);
    };
}

class MapperTimelines : public MapperPeer {};

// Runs one table over several services. Each case scripts the pages, makes the call, then checks
// the converted result and the first request that the peer logged.
TEST_F(MapperTimelines, ListingsAskTheTablesCellAndConvertTheStatuses)
{
    // The name holds non-ASCII letters, a percent marker and "&x=1". Put into the address
    // unencoded, it would be cut at the "&" and leave a stray parameter x; the peer must read it
    // back whole.
    const TPvJMBMUserNameInfoRec target{{}, QStringLiteral("bob"), QStringLiteral("中文%d&x=1")};
    struct Case {
        const char* name;
        int code;
        ListCall call;
        const char* path;
        // One reply for each request expected, in the order they are served. With no count, the
        // Sina Weibo and Digu cases need an empty last page to end the listing; a page that
        // already fills the count needs no other.
        QStringList pages;
        const char* sinceId;
        // Zero means that the caller sets no number. The request then carries the service's own
        // page size where one is expected: 200 for Sina Weibo and NetEase Weibo, 20 for Follow5.
        int count;
        QMap<QString, QString> query; // parameters the peer must see on the first request
        QStringList ids;
        const char* newest;
        bool anonymous = false; // the public and other users' timelines carry no login
    };
    const Case cases[] = {
        {"Sina Weibo (XML, OAuth): the user timeline by count and page", 8,
         listCall(&IPvLkMicroBlogMapper::GetUserStatus), "/statuses/user_timeline.xml",
         {xmlStatuses({"9", "8"})}, "7", 2,
         {{"source", consumerKey(8)}, {"count", "2"}, {"since_id", "7"}, {"page", "1"}}, {"9", "8"}, "9"},
        {"Sina Weibo: another user's timeline by an encoded screen name", 8,
         listCall(&IPvLkMicroBlogMapper::GetSpecUserStatus, target), "/statuses/user_timeline.xml",
         {xmlStatuses({"5"}), xmlStatuses({})}, "", 0,
         {{"screen_name", QStringLiteral("中文%d&x=1")}, {"count", "200"}, {"page", "1"}}, {"5"}, "5"},
        {"Sohu Weibo (JSON): the friends timeline", 12, listCall(&IPvLkMicroBlogMapper::GetFriendsStatus),
         "/statuses/friends_timeline.json", {jsonStatuses({"3", "2"})}, "", 2, {{"count", "2"}, {"page", "1"}},
         {"3", "2"}, "3"},
        {"NetEase Weibo: the favourites of the account's screen name", 11,
         listCall(&IPvLkMicroBlogMapper::GetFavoritesStatus), "/favorites/Me.json", {jsonStatuses({"4"})}, "", 0,
         {{"count", "200"}}, {"4"}, "4"},
        {"Zuosa (Basic): the replies in one request", 4, listCall(&IPvLkMicroBlogMapper::GetRepliesStatus),
         "/statuses/mentions.xml", {xmlStatuses({"6", "5"})}, "3", 0, {}, {"6", "5"}, "6"},
        {"Follow5: the public timeline with its API key", 7, listCall(&IPvLkMicroBlogMapper::GetPublicStatus),
         "/api/statuses/public_timeline.xml", {xmlStatuses({"2", "1"})}, "", 0,
         {{"api_key", QStringLiteral("B2A572EEC2ABABF6")}, {"count", "20"}}, {"2", "1"}, "2", true},
        {"Sina Weibo: the account's retweets from the one listing it has, the reposts by it", 8,
         listCall(&IPvLkMicroBlogMapper::GetRetweetedStatus), "/statuses/repost_by_me.xml",
         {xmlStatuses({"r9", "r8"}), xmlStatuses({})}, "7", 0, {{"count", "200"}, {"since_id", "7"}, {"page", "1"}},
         {"r9", "r8"}, "r9"},
        {"Digu: another user's timeline by id", 5,
         listCall(&IPvLkMicroBlogMapper::GetSpecUserStatus, {QStringLiteral("id/1"), QStringLiteral("bob"), {}}),
         "/statuses/user_timeline.xml", {xmlStatuses({"4"}), xmlStatuses({})}, "", 0,
         {{"userIdOrName", "id/1"}, {"page", "1"}}, {"4"}, "4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is compared by size below, so it must hold the requests of this case alone.
        resetPeer();
        for (const QString& page : c.pages)
            script(peerKind(c.code), "GET", QString::fromUtf8(c.path), page);
        auto m = mapper(c.code);
        TPvLkMBMListRequestRec request;
        request.SinceId = QString::fromLatin1(c.sinceId);
        request.Count = c.count;
        // The mapper keeps the outcome of its last call, so failure and message are read from m
        // afterwards and not from the returned record.
        const TPvLkMBMStatusListResultRec result = c.call(*m, request);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(statusIds(result.Statuses), c.ids);
        EXPECT_EQ(result.NewestId, QString::fromLatin1(c.newest));
        const QJsonArray log = requests();
        // The sizes must agree exactly, which catches a missing page as well as one request too
        // many. Two items for a count of 2 allow one request; {"5"} without a count takes two, the
        // second being empty. It is an ASSERT because log[0] is read next.
        ASSERT_EQ(log.size(), c.pages.size());
        const QJsonObject first = log[0].toObject();
        EXPECT_EQ(first["method"].toString(), QStringLiteral("GET"));
        // Only the listed parameters are compared, so others may be present. A parameter that is
        // absent reads as an empty string and fails against the value expected.
        for (auto it = c.query.begin(); it != c.query.end(); ++it)
            EXPECT_EQ(first["query"].toObject()[it.key()].toString(), it.value()) << it.key().toStdString();
        // Anonymous refers to the login only: the Follow5 case still expects its api_key in the
        // query while the basic field is null.
        if (c.anonymous)
            EXPECT_TRUE(first["basic"].isNull());
        else
            expectAuthorised(c.code, first);
    }
}

// Follows one status from the raw reply to the finished record: its text, the poster's name, and
// the two page addresses built from handles and ids.
TEST_F(MapperTimelines, ConvertedStatusesFollowTheServiceTextRuleAndTwitterGetsPermalinks)
{
    // The text is escaped twice. Reading the XML turns "&amp;amp;" into "&amp;", and the service's
    // text rule has to undo the second layer to reach "&". With one layer only, the test could not
    // tell whether that rule ran.
    const QString body = QStringLiteral(
        "<?xml version=\"1.0\"?><statuses><status><id>11</id><text>a &amp;amp; b</text>"
        "<in_reply_to_status_id>10</in_reply_to_status_id><in_reply_to_screen_name>al ice</in_reply_to_screen_name>"
        "<user><id>u1</id><screen_name>bob</screen_name><name>Bob &amp;amp; Co</name></user></status></statuses>");
    script(QStringLiteral("twitter"), "GET", QStringLiteral("/1/statuses/home_timeline.xml"), body);
    auto m = mapper(1);
    TPvLkMBMGetFriendsStatusRec request;
    // One item is asked and the scripted page holds one, so no further page is needed. The same
    // number is checked in the query at the end.
    request.Count = 1;
    TPvLkMBMGetFriendsStatusResultRec result;
    m->GetFriendsStatus(request, result);
    ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
    // The reference below points into this list, so the test must stop here if the list is empty.
    ASSERT_EQ(result.Statuses.size(), 1);
    const TPvLkMBMStatusRec& s = result.Statuses[0];
    EXPECT_EQ(s.Text, QStringLiteral("a & b"));
    EXPECT_EQ(s.User.NickName, QStringLiteral("Bob & Co"));
    // The page of a status is under the poster's login handle, not the display name.
    EXPECT_EQ(s.Permalink, QStringLiteral("http://web.example/bob/status/11"));
    // The handle "al ice" has a space, which must appear as %20 in the path. The address is made
    // from the two in_reply_to fields alone, since the status answered is not in the reply.
    EXPECT_EQ(s.InReplyToPermalink, QStringLiteral("http://web.example/al%20ice/status/10"));
    const QJsonObject query = requests()[0].toObject()["query"].toObject();
    EXPECT_EQ(query["include_entities"].toString(), QStringLiteral("true"));
    EXPECT_EQ(query["count"].toString(), QStringLiteral("1"));
}

// Checks when the second listing is asked, with which count, and where its items go in the result.
TEST_F(MapperTimelines, TwitterFillsAShortTimelineWithTheUsersRetweets)
{
    struct Case {
        const char* name;
        int count;
        QStringList timeline;
        QStringList retweets; // empty: no second request
        QStringList ids;
        // What the timeline left open: 20 asked less the 2 items read gives 18. In the case
        // without a second request the value is never compared.
        int retweetCount; // the count asked of the second request
    };
    const Case cases[] = {
        {"15 of 20: five more from the retweets", 20, {"9", "8"}, {"r1"}, {"9", "8", "r1"}, 18},
        {"as many as asked: no second request", 2, {"9", "8"}, {}, {"9", "8"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        // Dates go to the items by position: "9" gets the second date and "8" the first. That
        // makes "9" the newest until a retweet with the third date joins.
        script(QStringLiteral("twitter"), "GET", QStringLiteral("/1/statuses/user_timeline.xml"),
               xmlStatuses(c.timeline, {kTwitterDate2, kTwitterDate1}));
        // Two items fall short of the 20 asked, so the mapper may try another page; the empty one
        // tells it that the timeline has ended.
        script(QStringLiteral("twitter"), "GET", QStringLiteral("/1/statuses/user_timeline.xml"), xmlStatuses({}));
        if (!c.retweets.isEmpty()) {
            script(QStringLiteral("twitter"), "GET", QStringLiteral("/1/statuses/retweeted_by_me.xml"),
                   xmlStatuses(c.retweets, {kTwitterDate3}));
            script(QStringLiteral("twitter"), "GET", QStringLiteral("/1/statuses/retweeted_by_me.xml"), xmlStatuses({}));
        }
        auto m = mapper(1);
        TPvLkMBMGetUserStatusRec request;
        request.Count = c.count;
        TPvLkMBMGetUserStatusResultRec result;
        m->GetUserStatus(request, result);
        ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        // Retweets are appended behind the timeline and not sorted in by date: "r1" is the latest
        // of the three and still comes last.
        EXPECT_EQ(statusIds(result.Statuses), c.ids);
        // A later retweet becomes the newest item.
        EXPECT_EQ(result.NewestId, c.retweets.isEmpty() ? QStringLiteral("9") : QStringLiteral("r1"));
        // The loop sees only requests that were made, so the flag is needed to notice a retweet
        // request that is missing or should not be there.
        bool askedRetweets = false;
        for (const auto& entry : requests()) {
            const QJsonObject o = entry.toObject();
            if (o["path"].toString() != u"/1/statuses/retweeted_by_me.xml")
                continue;
            askedRetweets = true;
            // Checked on every request to this path, so a further page must ask for the same 18
            // and not for what is left after "r1".
            EXPECT_EQ(o["query"].toObject()["count"].toString(), QString::number(c.retweetCount));
        }
        EXPECT_EQ(askedRetweets, !c.retweets.isEmpty());
    }
}

// The first part merges Jiwai's two timelines under two counts, the second joins Twitter's three
// retweet listings. In both, dates decide the newest item while the listings keep their order.
TEST_F(MapperTimelines, MergedListingsKeepTheNewestAndACountOfOneKeepsOnlyIt)
{
    struct Case {
        const char* name;
        // With a count of 1 the friends timeline alone would fill the request with "f1". The
        // result must still be "o1", so the second timeline is asked all the same and the later
        // date wins.
        int count;
        QStringList ids;
        const char* newest;
        bool anonymous = false; // the public and other users' timelines carry no login
    };
    const Case cases[] = {
        {"all of them", 0, {"f1", "o1"}, "o1"},
        {"a count of one: the single newest item", 1, {"o1"}, "o1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        // Jiwai's friends timeline, then its own timeline merged in.
        script(QStringLiteral("jiwai"), "GET", QStringLiteral("/statuses/friends_timeline.xml"),
               xmlStatuses({"f1"}, {kTwitterDate1}));
        // Each of the two timelines is paged on its own and gets its own empty page to end it.
        script(QStringLiteral("jiwai"), "GET", QStringLiteral("/statuses/friends_timeline.xml"), xmlStatuses({}));
        script(QStringLiteral("jiwai"), "GET", QStringLiteral("/statuses/user_timeline.xml"), xmlStatuses({"o1"}, {kTwitterDate2}));
        script(QStringLiteral("jiwai"), "GET", QStringLiteral("/statuses/user_timeline.xml"), xmlStatuses({}));
        auto m = mapper(2);
        TPvLkMBMGetFriendsStatusRec request;
        request.Count = c.count;
        TPvLkMBMGetFriendsStatusResultRec result;
        m->GetFriendsStatus(request, result);
        ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(statusIds(result.Statuses), c.ids);
        EXPECT_EQ(result.NewestId, QString::fromLatin1(c.newest));
        // The login must be on the requests of the merged timeline too, not just on the first one.
        for (const auto& entry : requests())
            expectAuthorised(2, entry.toObject());
    }

    SCOPED_TRACE("Twitter's retweet listings in their order: of me, by me, to me");
    resetPeer();
    const char* const paths[] = {"/1/statuses/retweets_of_me.xml", "/1/statuses/retweeted_by_me.xml",
                                 "/1/statuses/retweeted_to_me.xml"};
    // The latest date is given to the middle listing. Taking the newest id from the first or the
    // last listing would yield "r0" or "r2" and fail.
    const QStringList dates = {kTwitterDate1, kTwitterDate3, kTwitterDate2};
    for (int i = 0; i < 3; ++i) {
        script(QStringLiteral("twitter"), "GET", QString::fromLatin1(paths[i]), xmlStatuses({QStringLiteral("r%1").arg(i)}, {dates[i]}));
        script(QStringLiteral("twitter"), "GET", QString::fromLatin1(paths[i]), xmlStatuses({}));
    }
    auto m = mapper(1);
    TPvLkMBMGetRetweetedStatusRec request;
    TPvLkMBMGetRetweetedStatusResultRec result;
    m->GetRetweetedStatus(request, result);
    ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
    EXPECT_EQ(statusIds(result.Statuses), (QStringList{"r0", "r1", "r2"}));
    EXPECT_EQ(result.NewestId, QStringLiteral("r1"));
    QStringList asked;
    for (const auto& entry : requests())
        asked << entry.toObject()["path"].toString();
    // A listing may take several requests for its pages. Dropping the repeats keeps the first
    // mention of each path, which leaves the order in which the listings were begun.
    asked.removeDuplicates();
    EXPECT_EQ(asked, (QStringList{paths[0], paths[1], paths[2]}));
}

// Where a service has two listings, the first covers progress up to 50 and the second the rest; a
// service with one listing uses the whole range.
TEST_F(MapperTimelines, TwitterAndJiwaiReportTheirTwoListingsAsHalvesOfOneProgress)
{
    struct Case {
        const char* name;
        int code;
        int count;
        bool retweets;
        // Twitter asked for 2 gets both from its timeline and skips the retweets, so its progress
        // ends at 50 and is not raised to 100 at the end.
        int last; // the last value reported
    };
    const Case cases[] = {
        {"Twitter with its second listing: both halves", 1, 20, true, 100},
        {"Twitter without one: the first half only", 1, 2, false, 50},
        {"Sina Weibo: one listing, the whole range", 8, 2, false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        const QString kind = peerKind(c.code);
        const QString timeline = c.code == 1 ? QStringLiteral("/1/statuses/user_timeline.xml") : QStringLiteral("/statuses/user_timeline.xml");
        script(kind, "GET", timeline, xmlStatuses({"9", "8"}, {kTwitterDate2, kTwitterDate1}));
        script(kind, "GET", timeline, xmlStatuses({}));
        if (c.retweets) {
            script(kind, "GET", QStringLiteral("/1/statuses/retweeted_by_me.xml"), xmlStatuses({"r1"}, {kTwitterDate3}));
            script(kind, "GET", QStringLiteral("/1/statuses/retweeted_by_me.xml"), xmlStatuses({}));
        }
        auto m = mapper(c.code);
        QList<int> values;
        // The handler is set before the call because the values are reported while GetUserStatus
        // runs. It only records them and leaves the percent it is handed unchanged.
        m->SetOnProgress([&values](int& percent) { values << percent; });
        TPvLkMBMGetUserStatusRec request;
        request.Count = c.count;
        TPvLkMBMGetUserStatusResultRec result;
        m->GetUserStatus(request, result);
        ASSERT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        // Reading last() from an empty list is not allowed, so a mapper that reported nothing has
        // to end the test here.
        ASSERT_FALSE(values.isEmpty());
        EXPECT_EQ(values.last(), c.last);
        // Values may repeat but not fall. A second listing that counted from 0 again, rather than
        // from 50, would be caught here.
        for (qsizetype i = 1; i < values.size(); ++i)
            EXPECT_LE(values[i - 1], values[i]);
        // The end of the first half has to be reported itself, not skipped on the way to 100.
        if (c.retweets)
            EXPECT_TRUE(values.contains(50));
    }
}

// Cancels from the test's thread while the first request is still open, then checks the state that
// the worker's call left behind.
TEST_F(MapperTimelines, ACancelledListingEndsAbortedAndAsksNoSecondListing)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // The peer is scripted directly here to pass the delay option, which holds the answer back so
    // that the cancel finds the call still running.
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/1/statuses/user_timeline.xml"),
               xmlStatuses({"9"}), QJsonObject{{"delay", 30}});
    script(QStringLiteral("twitter"), "GET", QStringLiteral("/1/statuses/retweeted_by_me.xml"), xmlStatuses({"r1"}));
    auto m = mapper(1);
    TPvLkMBMGetUserStatusRec request;
    // One item out of 20 would normally lead on to the retweets, so their absence from the log
    // shows that the cancel stopped the second listing.
    request.Count = 20;
    TPvLkMBMGetUserStatusResultRec result;
    // GetUserStatus returns only when the listing has ended, so it needs a thread of its own. The
    // lambda borrows m, request and result, which must stay alive until the join.
    std::thread worker([&] { m->GetUserStatus(request, result); });
    // Waits until the peer has seen the request, so that the cancel does not come before the call
    // has begun. The limit is 1000 rounds of 10 ms, about ten seconds.
    for (int i = 0; i < 1000 && requests().isEmpty(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(m->IsActive());
    m->Cancel();
    // The worker writes the result and the status, so they are read only after the join.
    worker.join();
    EXPECT_TRUE(m->HasFailed());
    EXPECT_EQ(status(*m).ErrorCode, 4);
    EXPECT_FALSE(m->IsActive());
    EXPECT_TRUE(result.Statuses.isEmpty());
    for (const auto& entry : requests())
        EXPECT_EQ(entry.toObject()["path"].toString(), QStringLiteral("/1/statuses/user_timeline.xml"));
}

// Unlike a cancelled listing, which returns nothing, one that fails on a later page keeps the
// items of the pages before it.
TEST_F(MapperTimelines, AListingThatFailsPartWayReportsTheFailureWithTheItemsRead)
{
    struct Case {
        const char* name;
        int code;
        ListCall call;
        const char* path;
        // Left empty for Sina Weibo, whose only listing is the user timeline itself; naming that
        // path here would reject the requests the case needs.
        const char* notAsked; // the second listing, not asked after the first failed
    };
    const Case cases[] = {
        {"Sina Weibo: page two refused", 8, listCall(&IPvLkMicroBlogMapper::GetUserStatus), "/statuses/user_timeline.xml", ""},
        {"Jiwai: the merge is not asked after a failure", 2, listCall(&IPvLkMicroBlogMapper::GetFriendsStatus),
         "/statuses/friends_timeline.xml", "/statuses/user_timeline.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        script(peerKind(c.code), "GET", QString::fromLatin1(c.path), xmlStatuses({"9", "8"}));
        // The replies on one path are served in order, so the first page succeeds and the second
        // request meets the 500.
        script(peerKind(c.code), "GET", QString::fromLatin1(c.path), QStringLiteral("down"), 500);
        // For Jiwai this would answer the merge. For Sina Weibo it is a third reply on the same
        // path, so a listing that carried on after the failure would pick up "o1" and break the id
        // check.
        script(peerKind(c.code), "GET", QStringLiteral("/statuses/user_timeline.xml"), xmlStatuses({"o1"}));
        auto m = mapper(c.code);
        // The empty request sets no count, so the first page does not complete the listing and the
        // second one is asked for.
        const TPvLkMBMStatusListResultRec result = c.call(*m, {});
        EXPECT_TRUE(m->HasFailed());
        EXPECT_NE(status(*m).ErrorCode, 0);
        EXPECT_EQ(statusIds(result.Statuses), (QStringList{"9", "8"}));
        for (const auto& entry : requests())
            EXPECT_NE(entry.toObject()["path"].toString(), QString::fromLatin1(c.notAsked));
    }
}

// The refusal has to come before any request is sent. It must show as a failure, so that a caller
// can tell it from a listing that is merely empty.
TEST_F(MapperTimelines, AListingTheServiceLacksEndsWithCode128AndSendsNothing)
{
    struct Case {
        const char* name;
        int code;
        ListCall call;
    };
    // The first five cases are services that lack one listing; codes 14 and 16 are refused on user
    // timelines. The calls for a given user pass no target, and the code must still be 128.
    const Case cases[] = {
        {"Plurk has no public timeline", 13, listCall(&IPvLkMicroBlogMapper::GetPublicStatus)},
        {"Jiwai keeps no favourites", 2, listCall(&IPvLkMicroBlogMapper::GetFavoritesStatus)},
        {"Fanfou lists no retweets of the account", 3, listCall(&IPvLkMicroBlogMapper::GetRetweetedStatus)},
        {"Fanfou lists no retweets by a user", 3, listCall(&IPvLkMicroBlogMapper::GetSpecUserRetweetedStatus)},
        {"Plurk has no mentions", 13, listCall(&IPvLkMicroBlogMapper::GetRepliesStatus)},
        {"service 14", 14, listCall(&IPvLkMicroBlogMapper::GetUserStatus)},
        {"service 16", 16, listCall(&IPvLkMicroBlogMapper::GetSpecUserStatus)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        // No reply is scripted for these cases, and the log check below proves that none was
        // needed.
        const TPvLkMBMStatusListResultRec result = c.call(*m, {});
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, 128);
        EXPECT_TRUE(result.Statuses.isEmpty());
        EXPECT_TRUE(requests().isEmpty());
    }
}

} // namespace

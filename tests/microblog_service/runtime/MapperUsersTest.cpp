// Users and friendships through the mapper: friend and follower lists name their user as each
// service wants it (encoded), following tries the target's identifiers one kind at a time and
// takes "already followed" only from the service's answer, and the tests and removals convert
// what the services answer.
#include "MapperFixture.h"

using namespace pvtest::mapper;

namespace {

// Builds a user list in which everything follows from the id: "1" gives the handle "n1" and the
// name "N 1". Ids go in unescaped, so they must not contain markup.
QString xmlUsers(const QStringList& ids, const char* cursor = "0")
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><users>");
    for (const QString& id : ids)
        body += QStringLiteral("<user><id>%1</id><screen_name>n%1</screen_name><name>N %1</name></user>").arg(id);
    // A next cursor of 0 says that no page follows, so with the default a single scripted reply
    // completes the list.
    return body + QStringLiteral("<next_cursor>%1</next_cursor></users>").arg(QString::fromLatin1(cursor));
}

// A single user as the root element, which is the shape scripted for the answers to following,
// unfollowing and profile requests.
QString xmlUser(const QString& id)
{
    return QStringLiteral("<?xml version=\"1.0\"?><user><id>%1</id><screen_name>n%1</screen_name></user>").arg(id);
}

using UserListCall = std::function<TPvLkMBMBasicUserArray(IPvLkMicroBlogMapper&, const TPvLkMBMUserListRequestRec&)>;

// Gives the friend and follower methods one callable type for the case table. The target is part
// of the shared base record here, so it travels with the request and needs no argument of its own.
template <class Req, class Res>
UserListCall userListCall(void (IPvLkMicroBlogMapper::*op)(const Req&, Res&))
{
    return [op](IPvLkMicroBlogMapper& m, const TPvLkMBMUserListRequestRec& base) {
        Req request;
        static_cast<TPvLkMBMUserListRequestRec&>(request) = base;
        Res result;
        (m.*op)(request, result);
        // Only the users are handed back; whether the call failed has to be asked of the mapper.
        return result.Users;
    };
}

class MapperUsers : public MapperPeer {
protected:
    // Lists the paths in the order the requests arrived and keeps repeats, so comparing it with an
    // expected list also reveals a try made twice.
    static QStringList paths()
    {
        QStringList list;
        for (const auto& entry : requests())
            list << entry.toObject()["path"].toString();
        return list;
    }
};

// Checks which of the target's identifiers reaches the service, under which parameter, and that it
// survives the encoding.
TEST_F(MapperUsers, FriendAndFollowerListsNameTheirUserAsTheServiceWants)
{
    // Contains a "%d" that formatting could mistake for a marker and an "&x=1" that would start a
    // new parameter if sent as it is.
    const QString odd = QStringLiteral("中文%d&x=1");
    struct Case {
        const char* name;
        int code;
        UserListCall call;
        TPvJMBMUserNameInfoRec target;
        int count;
        const char* path;
        QString reply;
        QMap<QString, QString> query;
        QStringList ids;
    };
    // Sina Weibo gets the user id when there is one, otherwise the screen name and not the handle
    // "bob". The "/" in "7/8" must come back intact, and a cursor of -1 asks for the first page.
    // Follow5 is paged by number instead.
    const Case cases[] = {
        {"Sina Weibo followers of a screen name that looks like markers", 8,
         userListCall(&IPvLkMicroBlogMapper::GetFollowers), {{}, QStringLiteral("bob"), odd}, 0,
         "/statuses/followers.xml", xmlUsers({"1", "2"}),
         {{"screen_name", odd}, {"cursor", "-1"}, {"source", consumerKey(8)}}, {"1", "2"}},
        {"Sina Weibo friends of a user id", 8, userListCall(&IPvLkMicroBlogMapper::GetFriends),
         {QStringLiteral("7/8"), {}, {}}, 0, "/statuses/friends.xml", xmlUsers({"3"}), {{"user_id", "7/8"}}, {"3"}},
        {"Follow5 friends by page, capped at 20", 7, userListCall(&IPvLkMicroBlogMapper::GetFriends),
         {QStringLiteral("7"), QStringLiteral("bob"), {}}, 2, "/api/users/friends.xml", xmlUsers({"a", "b"}),
         {{"count", "2"}, {"page", "1"}, {"api_key", QStringLiteral("B2A572EEC2ABABF6")}}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        script(peerKind(c.code), "GET", QString::fromLatin1(c.path), c.reply);
        auto m = mapper(c.code);
        TPvLkMBMUserListRequestRec request;
        request.Target = c.target;
        request.Count = c.count;
        const TPvLkMBMBasicUserArray users = c.call(*m, request);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        QStringList ids;
        for (const auto& u : users)
            ids << u.User.Id;
        EXPECT_EQ(ids, c.ids);
        const QJsonArray log = requests();
        // The number of requests is left open here; the log only has to hold the first one, whose
        // path, query and login are examined.
        ASSERT_FALSE(log.isEmpty());
        const QJsonObject first = log[0].toObject();
        EXPECT_EQ(first["path"].toString(), QString::fromLatin1(c.path));
        for (auto it = c.query.begin(); it != c.query.end(); ++it)
            EXPECT_EQ(first["query"].toObject()[it.key()].toString(), it.value()) << it.key().toStdString();
        expectAuthorised(c.code, first);
    }
}

// Each case fixes the replies, the exact requests in order, and the relation and user reported.
// The profile is fetched only when the follow answer itself brings no user.
TEST_F(MapperUsers, FollowingTriesEachIdentifierOnceAndTakesAlreadyFollowedOnlyFromTheService)
{
    const TPvJMBMUserNameInfoRec bob{QStringLiteral("77"), QStringLiteral("bob"), QStringLiteral("Bob")};
    struct Reply {
        const char* method;
        const char* path;
        QString body;
        int status;
    };
    struct Case {
        const char* name;
        int code;
        TPvJMBMUserNameInfoRec target;
        QList<Reply> replies;
        bool failed;
        // In these cases 4 stands for a follow that succeeded, 5 for a user already followed and 2
        // for a failure. A 5 is not a failure: HasFailed must be false with it.
        std::uint8_t relation;
        // Empty for a failed follow, where no user may be reported.
        const char* userId;   // the user reported
        QStringList paths;    // the requests made, in order
    };
    // The same outcome looks different per service. Sina Weibo and Twitter say "already followed"
    // with a 403, Jiwai with an empty 200. A 401 or a 500 must not count as that. Twitter refused
    // with 401 goes on from the id "77" to "Bob" and then "bob", three requests in all, while
    // Jiwai has only the handle to try and stops after one.
    const Case cases[] = {
        {"Sina Weibo follows by id and converts the answer", 8, bob,
         {{"POST", "/friendships/create.xml", xmlUser(QStringLiteral("77")), 200}}, false, 4, "77",
         {"/friendships/create.xml"}},
        {"Sina Weibo: refused with 403 means already followed; the profile is fetched", 8, bob,
         {{"POST", "/friendships/create.xml", QStringLiteral("<error>already</error>"), 403},
          {"GET", "/users/show.xml", xmlUser(QStringLiteral("77")), 200}},
         false, 5, "77", {"/friendships/create.xml", "/users/show.xml"}},
        {"Sina Weibo without an id tries the screen name next", 8, {{}, QStringLiteral("bob"), QStringLiteral("Bob")},
         {{"POST", "/friendships/create.xml", xmlUser(QStringLiteral("77")), 200}}, false, 4, "77",
         {"/friendships/create.xml"}},
        {"Jiwai: an empty answer is already followed; the profile is fetched", 2, bob,
         {{"POST", "/friendships/create/bob.xml", QString(), 200}, {"GET", "/users/show/bob.xml", xmlUser(QStringLiteral("77")), 200}},
         false, 5, "77", {"/friendships/create/bob.xml", "/users/show/bob.xml"}},
        {"Jiwai: a server failure is no answer, tried once", 2, bob,
         {{"POST", "/friendships/create/bob.xml", QStringLiteral("down"), 500}}, true, 2, "", {"/friendships/create/bob.xml"}},
        {"Twitter: refused with 403 means already followed; the profile is fetched", 1, bob,
         {{"POST", "/1/friendships/create/77.xml",
           QStringLiteral("<hash><error>Could not follow user: bob is already on your list.</error></hash>"), 403},
          {"GET", "/1/users/show.xml", xmlUser(QStringLiteral("77")), 200}},
         false, 5, "77", {"/1/friendships/create/77.xml", "/1/users/show.xml"}},
        {"Twitter: a refused login is not already followed", 1, bob,
         {{"POST", "/1/friendships/create/77.xml", QStringLiteral("<hash><error>no</error></hash>"), 401},
          {"POST", "/1/friendships/create/Bob.xml", QStringLiteral("<hash><error>no</error></hash>"), 401},
          {"POST", "/1/friendships/create/bob.xml", QStringLiteral("<hash><error>no</error></hash>"), 401}},
         true, 2, "", {"/1/friendships/create/77.xml", "/1/friendships/create/Bob.xml", "/1/friendships/create/bob.xml"}},
        {"Digu answers a number; the profile is fetched", 5, bob,
         {{"GET", "/friendships/create.xml", QStringLiteral("<?xml version=\"1.0\"?><r>1</r>"), 200},
          {"GET", "/users/show/bob.xml", xmlUser(QStringLiteral("77")), 200}},
         false, 4, "77", {"/friendships/create.xml", "/users/show/bob.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        // The method is scripted along with the path because services differ in it: Digu follows
        // by GET, the others here by POST.
        for (const Reply& r : c.replies)
            script(peerKind(c.code), r.method, QString::fromLatin1(r.path), r.body, r.status);
        auto m = mapper(c.code);
        TPvLkMBMFriendShipCreateRec request;
        request.Target = c.target;
        TPvLkMBMFriendShipCreateResultRec result;
        m->FriendShipCreate(request, result);
        EXPECT_EQ(m->HasFailed(), c.failed) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(result.Relation, c.relation);
        EXPECT_EQ(result.User.User.Id, QString::fromLatin1(c.userId));
        // The exact comparison rules out a second try with the same identifier and a profile
        // request that the answer made needless.
        EXPECT_EQ(paths(), c.paths);
        // The guard keeps the index valid when nothing was sent; the path comparison above has
        // already recorded that as a failure.
        if (!requests().isEmpty())
            expectAuthorised(c.code, requests()[0].toObject());
    }

    SCOPED_TRACE("no user to follow: a clear failure, nothing sent");
    resetPeer();
    auto m = mapper(8);
    TPvLkMBMFriendShipCreateResultRec result;
    // With no id and no names there is nothing to try, so no answer from a service can set the
    // error. The mapper has to report the failure itself.
    m->FriendShipCreate({}, result);
    EXPECT_TRUE(m->HasFailed());
    EXPECT_FALSE(status(*m).ErrorMessage.isEmpty());
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(MapperUsers, UnfollowingAndFriendshipTestsSendTheirUsers)
{
    SCOPED_TRACE("Zuosa unfollows the login handle in the address");
    script(QStringLiteral("zuosa"), "POST", QStringLiteral("/friendships/destroy.xml"), xmlUser(QStringLiteral("77")));
    auto zuosa = mapper(4);
    TPvLkMBMFriendShipDestroyRec destroy;
    // Both an id and a handle are given, and Zuosa must use the handle. Its space has to be
    // encoded to arrive as "bo b" in the query, which carries the user although the request is a
    // POST.
    destroy.Target = {QStringLiteral("77"), QStringLiteral("bo b"), {}};
    TPvLkMBMFriendShipDestroyResultRec destroyed;
    zuosa->FriendShipDestroy(destroy, destroyed);
    EXPECT_FALSE(zuosa->HasFailed()) << status(*zuosa).ErrorMessage.toStdString();
    EXPECT_EQ(destroyed.User.User.Id, QStringLiteral("77"));
    QJsonArray log = requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].toObject()["query"].toObject()["id"].toString(), QStringLiteral("bo b"));
    expectAuthorised(4, log[0].toObject());

    struct Case {
        const char* name;
        int code;
        const char* path;
        QString reply;
        QMap<QString, QString> query;
        std::uint8_t exists;
    };
    // Three answers lead to one flag: the text "true" or "false" in a friends element, and for
    // NetEase Weibo the "following" string inside the JSON object "source". The second case
    // expects 0, so a mapper that always said yes would fail.
    const Case cases[] = {
        // The application key follows the users with "&", not after a second "?".
        {"Sina Weibo by ids", 8, "/friendships/exists.xml", QStringLiteral("<?xml version=\"1.0\"?><r><friends>true</friends></r>"),
         {{"user_a", "1"}, {"user_b", "77"}, {"source", consumerKey(8)}}, 1},
        {"Digu by names", 5, "/friendships/exists.xml", QStringLiteral("<?xml version=\"1.0\"?><r><friends>false</friends></r>"),
         {{"userIdOrNameA", kLogin}, {"userIdOrNameB", "bob"}}, 0},
        {"NetEase Weibo by source and target", 11, "/friendships/show.json",
         QStringLiteral(R"({"source": {"following": "true"}})"), {{"source_id", "1"}, {"target_id", "77"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        script(peerKind(c.code), "GET", QString::fromLatin1(c.path), c.reply);
        auto m = mapper(c.code);
        TPvLkMBMFriendShipExistsRec request;
        // The first user is the account itself, which is why the queries expect its id "1" or its
        // login; the second offers an id and a handle, and the service decides which is sent.
        request.UserA = account(c.code).UserNames;
        request.UserB = {QStringLiteral("77"), QStringLiteral("bob"), {}};
        TPvLkMBMFriendShipExistsResultRec result;
        // 9 is neither of the two answers, so a call that leaves the field untouched fails in the
        // 0 case as well as in the 1 cases.
        result.Exists = 9;
        m->FriendShipExists(request, result);
        EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
        EXPECT_EQ(result.Exists, c.exists);
        log = requests();
        // One request has to settle the question; a lookup of either user beforehand would make
        // the log longer.
        ASSERT_EQ(log.size(), 1);
        for (auto it = c.query.begin(); it != c.query.end(); ++it)
            EXPECT_EQ(log[0].toObject()["query"].toObject()[it.key()].toString(), it.value()) << it.key().toStdString();
    }
}

// The counterpart for user operations of the refusal that listings give: failure, code 128 and an
// empty log.
TEST_F(MapperUsers, AUserOperationTheServiceLacksEndsWithCode128AndSendsNothing)
{
    struct Case {
        const char* name;
        int code;
        // The operations have different result records, so each case makes its own inside the
        // lambda, and only the mapper's state is compared afterwards.
        std::function<void(IPvLkMicroBlogMapper&)> run;
    };
    const Case cases[] = {
        {"Jiwai tests no friendships", 2,
         [](IPvLkMicroBlogMapper& m) {
             TPvLkMBMFriendShipExistsResultRec r;
             m.FriendShipExists({}, r);
         }},
        {"Renren lists no followers", 15,
         [](IPvLkMicroBlogMapper& m) {
             TPvLkMBMGetFollowersResultRec r;
             m.GetFollowers({}, r);
         }},
        {"Renren follows nobody", 15,
         [](IPvLkMicroBlogMapper& m) {
             TPvLkMBMFriendShipCreateResultRec r;
             // A target id is given so that the refusal cannot come from having no user to follow;
             // it must come from the service lacking the operation.
             m.FriendShipCreate({{}, {QStringLiteral("1"), {}, {}}, 0}, r);
         }},
        {"service 14 unfollows nobody", 14,
         [](IPvLkMicroBlogMapper& m) {
             TPvLkMBMFriendShipDestroyResultRec r;
             // The request names nobody and the code must still be 128, so the missing operation
             // has to be noticed before the missing user.
             m.FriendShipDestroy({}, r);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        c.run(*m);
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, 128);
        EXPECT_TRUE(requests().isEmpty());
    }
}

} // namespace

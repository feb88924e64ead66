// Favourites and blocks through the mapper: the status or user goes where each service wants it
// (encoded in the address, or in the request), the answer is converted, and a missing id or an
// operation the service lacks sends nothing.
#include "MapperFixture.h"

using namespace pvtest::mapper;

namespace {

// Adds nothing to MapperPeer but gives these tests a suite name of their own.
class MapperFavourites : public MapperPeer {};

// Lets a table row pick one of four mapper calls, which take different record types; run() does
// the translation.
enum class Op { FavoriteAdd, FavoriteRemove, Block, Unblock };

// One shape for four results. Favourites fill statusId and leave success at 0; blocks fill userId
// and success. The flag failed has no default, and run() sets it on every path.
struct Outcome {
    bool failed;
    QString statusId;
    QString userId;
    std::uint8_t success = 0;
};

// Copies the fields the tests compare out of the result record, which lives only inside its case.
// It does so after a failure too, so a test can check that nothing was filled in.
Outcome run(IPvLkMicroBlogMapper& m, Op op, const QString& id)
{
    Outcome o;
    switch (op) {
    case Op::FavoriteAdd: {
        TPvLkMBMFavoritesCreateResultRec r;
        m.FavoritesCreate({id, {}}, r);
        o.statusId = r.Status.Id;
        break;
    }
    case Op::FavoriteRemove: {
        TPvLkMBMFavoritesDestroyResultRec r;
        m.FavoritesDestroy({id, {}}, r);
        o.statusId = r.Status.Id;
        break;
    }
    case Op::Block: {
        TPvLkMBMBlocksCreateResultRec r;
        m.BlocksCreate({id, {}}, r);
        o.userId = r.Profile.User.Id;
        o.success = r.Success;
        break;
    }
    case Op::Unblock: {
        TPvLkMBMBlocksDestroyResultRec r;
        m.BlocksDestroy({id, {}}, r);
        o.userId = r.Profile.User.Id;
        o.success = r.Success;
        break;
    }
    }
    // Read after the switch, because it reports on the call just made.
    o.failed = m.HasFailed();
    return o;
}

TEST_F(MapperFavourites, TheStatusOrUserGoesWhereTheServiceWantsIt)
{
    // Each odd character matters in an address: the slash becomes %2F, the space %20, 中 %E4%B8%AD,
    // the ampersand %26 and the equals sign %3D. Unencoded, the slash would add a path segment and
    // the ampersand would split a query.
    const QString odd = QStringLiteral("a/b 中&x=1");
    const QString user = QStringLiteral("<?xml version=\"1.0\"?><user><id>u7</id><screen_name>n</screen_name></user>");
    struct Case {
        const char* name;
        int code;
        Op op;
        const char* method;
        const char* path; // as the peer sees it
        QString reply;
        const char* queryId; // the id in the query ("" when it travels elsewhere)
        const char* statusId;
        const char* userId;
    };
    // Rows with an empty queryId expect the id in the path, those with one expect a fixed path and
    // the id in the query. Zuosa and Fanfou are the query rows.
    const Case cases[] = {
        {"Sina Weibo adds a favourite by the encoded id in its path", 8, Op::FavoriteAdd, "POST",
         "/favorites/create/a%2Fb%20%E4%B8%AD%26x%3D1.xml", xmlStatus(QStringLiteral("s1")), "", "s1", ""},
        {"Sohu Weibo removes a favourite", 12, Op::FavoriteRemove, "POST", "/favourites/destroy/a%2Fb%20%E4%B8%AD%26x%3D1.json",
         QStringLiteral(R"({"id": "s2", "text": "x"})"), "", "s2", ""},
        {"Zuosa adds a favourite by its query", 4, Op::FavoriteAdd, "POST", "/favorites/create.xml",
         xmlStatus(QStringLiteral("s3")), "a/b 中&x=1", "s3", ""},
        {"Twitter blocks by the encoded id in its path", 1, Op::Block, "POST", "/1/blocks/create/a%2Fb%20%E4%B8%AD%26x%3D1.xml",
         user, "", "", "u7"},
        {"Fanfou unblocks by its query", 3, Op::Unblock, "POST", "/blocks/destroy.xml", user, "a/b 中&x=1", "", "u7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        script(peerKind(c.code), c.method, QString::fromLatin1(c.path), c.reply);
        auto m = mapper(c.code);
        const Outcome o = run(*m, c.op, odd);
        EXPECT_FALSE(o.failed) << status(*m).ErrorMessage.toStdString();
        // A row gives "" for the id its operation does not return, and an unset QString compares
        // equal to that.
        EXPECT_EQ(o.statusId, QString::fromLatin1(c.statusId));
        EXPECT_EQ(o.userId, QString::fromLatin1(c.userId));
        if (c.op == Op::Block || c.op == Op::Unblock)
            EXPECT_EQ(o.success, 1);
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject entry = log[0].toObject();
        // The peer logs the path still encoded, so this comparison checks the escaping itself.
        EXPECT_EQ(entry["path"].toString(), QString::fromLatin1(c.path));
        // The query is logged decoded, so the id is compared in its original form, read as UTF-8
        // because of the Chinese character.
        if (*c.queryId)
            EXPECT_EQ(entry["query"].toObject()["id"].toString(), QString::fromUtf8(c.queryId));
        expectAuthorised(c.code, entry);
    }
}

TEST_F(MapperFavourites, AMissingIdOrAServiceWithoutTheOperationSendsNothing)
{
    struct Case {
        const char* name;
        int code;
        Op op;
        const char* id;
        int errorCode;
    };
    // Code 128 is expected where the service lacks the operation, 0 where the id is missing. The
    // removal row passes a single space, so a blank id has to count as missing.
    const Case cases[] = {
        {"Jiwai keeps no favourites", 2, Op::FavoriteAdd, "1", 128},
        {"Sina Weibo blocks nobody", 8, Op::Block, "1", 128},
        {"Sohu Weibo unblocks nobody", 12, Op::Unblock, "1", 128},
        {"a favourite without a status", 8, Op::FavoriteAdd, "", 0},
        {"a removal without a status", 11, Op::FavoriteRemove, " ", 0},
        {"a block without a user", 1, Op::Block, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        auto m = mapper(c.code);
        const Outcome o = run(*m, c.op, QString::fromLatin1(c.id));
        EXPECT_TRUE(o.failed);
        EXPECT_EQ(status(*m).ErrorCode, c.errorCode);
        EXPECT_EQ(o.success, 0);
        // A missing id leaves the error code at 0, so the message is what tells the caller the
        // reason.
        if (c.errorCode != 128)
            EXPECT_FALSE(status(*m).ErrorMessage.isEmpty());
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(MapperFavourites, ARefusedBlockReportsNoSuccessAndNoUser)
{
    // The body is well-formed XML but holds an error instead of a user, so neither success nor a
    // user id may be taken from it.
    script(QStringLiteral("twitter"), "POST", QStringLiteral("/1/blocks/create/9.xml"),
           QStringLiteral("<?xml version=\"1.0\"?><hash><error>Not found</error></hash>"), 404);
    auto m = mapper(1);
    const Outcome o = run(*m, Op::Block, QStringLiteral("9"));
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.success, 0);
    EXPECT_TRUE(o.userId.isEmpty());
    // One request shows that the refusal came from the service, unlike the cases above, and that
    // it was not repeated.
    EXPECT_EQ(requests().size(), 1);
}

} // namespace
